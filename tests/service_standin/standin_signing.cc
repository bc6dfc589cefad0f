/*
 * Recomputes a request's signature from its decoded parameters and compares it with the one sent.
 * DecodeQuery turns a request target into pairs, VerifySignature picks out "sign" and
 * ExpectedSignature rebuilds the value it must equal. Text stays UTF-8 until an escaped family
 * converts it to GBK through iconv. Nothing here keeps state between calls.
 */
#include "service_standin/standin_signing.h"

#include <errno.h>
#include <iconv.h>

#include <map>

#include "base/md5.h"

namespace service_standin {

namespace {

struct Family {
  const char* key;
  bool escaped;
};

const Family kFamilies[kSigningFamilyCount] = {
    {"e48a1c07f2d95b36a0c7e1f48d2b9a53", false},
    {"3f9d07b2e6a18c45d1f07e93b2c6a8d4", false},
    {"a6c03e81d7f25b94e0c8a17d36f2b05e", true},
    {"d28f5a0c3b97e61f48a2d0c5b7e93f16", true},
    {"8b3e0d6f2a47c159e3d08b6a1f72c58d", true},
    {"f05c2b8e7d48a63c6e0b5f28d4a71c83", true},
    {"1ad7e4c90b36f85a2d1e7c04b9f63a58", true},
};

// Converts piece by piece through a fixed buffer. E2BIG only means the buffer is full, so the loop
// goes on with the rest; another error drops one input byte, so each round makes progress. An
// emoji without a GBK form loses its four UTF-8 bytes in four rounds. An unknown encoding name
// gives empty text.
std::string Convert(const std::string& text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return std::string();
  std::string out;
  std::string in = text;
  char* in_ptr = in.empty() ? nullptr : &in[0];
  size_t in_left = in.size();
  char buffer[256];
  while (in_left > 0) {
    char* out_ptr = buffer;
    size_t out_left = sizeof(buffer);
    size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    // Appended before the error is looked at, since iconv may have converted good text ahead of
    // the bad byte.
    out.append(buffer, out_ptr - buffer);
    if (done == static_cast<size_t>(-1) && errno != E2BIG) {
      // Skip the byte that can't be converted.
      ++in_ptr;
      --in_left;
    }
  }
  iconv_close(cd);
  return out;
}

std::string EscapeForSigning(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up give valid indexes into kHex: 0xD6 becomes "%D6".
  for (unsigned char c : text) {
    bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                (c >= '0' && c <= '9');
    for (const char* p = "-_.!~*'"; *p; ++p)
      kept = kept || c == static_cast<unsigned char>(*p);
    if (kept) {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xf]);
    }
  }
  return out;
}

int SigningHexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::string DecodeComponent(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      // A "%" without two hexadecimal digits after it stays as it is: "%41" gives "A", but "%4"
      // and "%zz" are unchanged.
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() &&
               SigningHexValue(text[i + 1]) >= 0 &&
               SigningHexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(SigningHexValue(text[i + 1]) * 16 +
                                      SigningHexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

std::string Utf8ToGbk(const std::string& text) {
  return Convert(text, "GBK", "UTF-8");
}

std::string GbkToUtf8Standin(const std::string& text) {
  return Convert(text, "UTF-8", "GBK");
}

std::string ExpectedSignature(const QueryParams& params, int family) {
  if (family < 0 || family >= kSigningFamilyCount)
    return std::string();
  // The map sorts by name, and insert keeps the first value of a repeated one: b=2, a=1, b=3 joins
  // to "a=1&b=2".
  std::map<std::string, std::string> sorted;
  for (const auto& param : params) {
    if (param.first != "sign")
      sorted.insert(param);
  }
  std::string joined;
  for (const auto& entry : sorted) {
    if (!joined.empty())
      joined += '&';
    joined += entry.first + "=" + entry.second;
  }
  joined += kFamilies[family].key;
  // The separators are escaped as well: "a=1&b=2" becomes "a%3D1%26b%3D2".
  if (kFamilies[family].escaped)
    joined = EscapeForSigning(Utf8ToGbk(joined));
  return base::MD5String(joined);
}

bool VerifySignature(const QueryParams& params, int family) {
  for (const auto& param : params) {
    // The first "sign" decides. An empty one is refused outright, or it would match the empty text
    // ExpectedSignature gives for an unknown family.
    if (param.first == "sign")
      return !param.second.empty() &&
             param.second == ExpectedSignature(params, family);
  }
  return false;
}

QueryParams DecodeQuery(const std::string& target) {
  QueryParams params;
  size_t question = target.find('?');
  if (question == std::string::npos)
    return params;
  std::string query = target.substr(question + 1);
  size_t start = 0;
  // Split before decoding, so that an escaped "&" or "=" stays inside its value. "/p?a=1&&b" gives
  // ("a","1") and ("b",""), the empty piece being skipped.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos)
      end = query.size();
    std::string pair = query.substr(start, end - start);
    if (!pair.empty()) {
      size_t equals = pair.find('=');
      if (equals == std::string::npos)
        params.emplace_back(DecodeComponent(pair), std::string());
      else
        params.emplace_back(DecodeComponent(pair.substr(0, equals)),
                            DecodeComponent(pair.substr(equals + 1)));
    }
    start = end + 1;
  }
  return params;
}

}  // namespace service_standin
