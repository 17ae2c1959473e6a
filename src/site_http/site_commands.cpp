/*
 * Registers the two commands that carry page requests to SiteClient. The outer lambda reads the
 * arguments into a plain record, and the returned lambda owns that record and does the network
 * call when run. answer() turns the result into JSON, so an HTTP error status still reaches the
 * page as a normal answer.
 */
#include "site_http/site_commands.h"

namespace korrin::site {
namespace {

using shell::ArgReader;
using shell::CallContext;
using shell::CommandRun;

// Reads a list of records with a reader of their own each; a problem names the record.
template <class Record, class ReadOne>
std::vector<Record> read_records(ArgReader& args, std::string_view key, ReadOne read_one) {
  std::vector<Record> records;
  const Json& list = args.value(key);
  // This also stops when an earlier argument has failed, so `list` is used only after a clean
  // read.
  if (args.failed()) return records;
  if (!list.is_array()) {
    args.fail("\"" + std::string(key) + "\" must be a list");
    return records;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    ArgReader item(list[i]);
    Record record = read_one(item);
    if (item.failed()) {
      // The index counts from zero: a problem in the second file reads "files[1]: " and then the
      // item's own text. Records read before it are still returned, so callers must look at
      // args.failed().
      args.fail(std::string(key) + "[" + std::to_string(i) + "]: " + item.problem());
      return records;
    }
    records.push_back(std::move(record));
  }
  return records;
}

Result<Json> answer(Result<SiteHttpResponse> response) {
  if (!response) return Error{response.error()};
  return response_json(*response);
}

}  // namespace

void register_site_commands(shell::CommandRegistry& registry, SiteClient& client) {
  registry.add("site_http", [&client](ArgReader& args) -> CommandRun {
    // Braced initialisers are evaluated left to right, so the arguments are read in the order
    // written.
    SiteRequest request{args.string("method"), args.string("path"), args.string("authorization"),
                        args.optional_string("body")};
    return [&client, request = std::move(request)](const CallContext&) {
      // The captured request is const here, so the client gets a copy and the capture stays whole.
      return answer(client.request(request));
    };
  });

  registry.add("site_http_multipart", [&client](ArgReader& args) -> CommandRun {
    SiteUpload upload;
    upload.path = args.string("path");
    upload.authorization = args.string("authorization");
    upload.fields = read_records<MultipartField>(args, "fields", [](ArgReader& item) {
      return MultipartField{item.string("name"), item.string("value")};
    });
    upload.files = read_records<MultipartFile>(args, "files", [](ArgReader& item) {
      return MultipartFile{item.string("field"), item.string("filename"), item.string("mime"),
                           item.bytes("data")};
    });
    return [&client, upload = std::move(upload)](const CallContext&) {
      return answer(client.upload(upload));
    };
  });
}

}  // namespace korrin::site
