// Reading a web service's JSON answer. The JSON library throws on some
// input it cannot take (nesting deeper than its limit); an answer is
// outside bytes, so such input reads as no answer instead.

#ifndef NETWORK_JSON_ANSWER_H_
#define NETWORK_JSON_ANSWER_H_

#include <string>

namespace Json {
class Value;
}  // namespace Json

// False when |text| is no JSON text; |root| then holds nothing usable.
bool ReadJsonAnswer(const std::string& text, Json::Value* root);

// The same, true only for a JSON object.
bool ReadJsonObject(const std::string& text, Json::Value* root);

#endif  // NETWORK_JSON_ANSWER_H_
