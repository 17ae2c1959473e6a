#pragma once
// The stores the shared storage suite runs against: a SQLite file, or a database of a throwaway
// PostgreSQL server that this test process starts once and every case empties again.
#include <memory>
#include <string>

#include "storage.h"

namespace korrin::server::testing {

enum class StoreKind { Sqlite, Postgres };

// A fresh, empty database of one kind; `open` gives another server's view of the same data.
class StoreFixture {
 public:
  explicit StoreFixture(StoreKind kind);
  ~StoreFixture();
  StoreFixture(const StoreFixture&) = delete;
  StoreFixture& operator=(const StoreFixture&) = delete;

  std::unique_ptr<Storage> open() const { return std::make_unique<Storage>(address_); }
  const std::string& address() const { return address_; }

 private:
  std::string folder_, address_;
};

// The address of this process's throwaway PostgreSQL server, started on first use and stopped
// when the process ends. Throws with the reason when it cannot start.
const std::string& throwaway_postgres();

}  // namespace korrin::server::testing
