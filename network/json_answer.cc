/*
 * Parses JSON text with JsonCpp and turns its exceptions into a plain false, with |root| reset to
 * null.
 */
#include "network/json_answer.h"

#include <json/json.h>

#include <memory>

bool ReadJsonAnswer(const std::string& text, Json::Value* root) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    return reader->parse(text.data(), text.data() + text.size(), root, &errors);
  } catch (const Json::Exception&) {
    *root = Json::Value();
    return false;
  }
}

bool ReadJsonObject(const std::string& text, Json::Value* root) {
  // The type is looked at only after a successful parse.
  return ReadJsonAnswer(text, root) && root->isObject();
}
