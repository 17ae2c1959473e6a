#pragma once
// One running copy of the program per user: the first start claims a name, later starts find it
// taken and ask the owner to bring its main window forward.
#include <string>

namespace korrin::platform {

class InstanceClaim {
 public:
  enum class Outcome {
    Owned,          // this process is now the running instance
    HeldElsewhere,  // another process of the same user holds the claim
    Unavailable,    // the claim cannot be made at all; run without one
  };

  virtual ~InstanceClaim() = default;

  virtual Outcome claim() = 0;
  // Why the last claim() was Unavailable, in words for the person who started the program.
  virtual std::string unavailable_reason() const = 0;
  // Asks the owner to show and focus its main window. False when no owner answered.
  virtual bool ask_owner_to_activate() = 0;
  // Gives the claim up early so that a copy started now can take it at once.
  virtual void release() = 0;
};

}  // namespace korrin::platform
