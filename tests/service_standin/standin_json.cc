/*
 * Small stateless helpers over JsonCpp and file streams; the two readers report failure by
 * returning false, while Param gives empty text both for a missing parameter and for one sent
 * empty.
 */
#include "service_standin/standin_json.h"

#include <fstream>
#include <memory>
#include <sstream>

namespace service_standin {

std::string WriteJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

// Valid JSON of another kind, such as [1], is refused too; the parser's error text is dropped.
bool ReadJsonObject(const std::string& text, Json::Value* root) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), root, &errors) &&
         root->isObject();
}

// When the file can't be opened |bytes| keeps its old content.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return false;
  std::ostringstream content;
  content << file.rdbuf();
  *bytes = content.str();
  return true;
}

std::string Param(const QueryParams& params, const std::string& name) {
  for (const auto& param : params) {
    if (param.first == name)
      return param.second;
  }
  return std::string();
}

}  // namespace service_standin
