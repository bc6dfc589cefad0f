/*
 * Decides which rules of a rule book apply at a given bandwidth. asm_match_rules walks the book
 * from one semicolon to the next and gives each condition a fresh RuleParser, which reads it by
 * recursive descent: Expression calls Comparison, which calls Operand, which calls Expression
 * again inside a parenthesis. They share one token of lookahead, filled by Next, and a failure
 * flag that turns the whole result into 0.
 */
#include "kestrel/media/net/asm_rule.h"

#include <string.h>

#include <string>

#include "kestrel/media/net/net_log.h"

namespace {

enum Token {
  kEnd,
  kVariable,
  kNumber,
  kAnd,
  kOr,
  kLess,
  kLessEqual,
  kEqual,
  kGreaterEqual,
  kGreater,
  kAssign,
  kOpen,
  kClose,
  kError,
};

// Keeps a pointer to |text|, which must outlive the parser. Each reading method expects its first
// token to be in token_ already and, on success, leaves there the first token it did not use.
class RuleParser {
 public:
  RuleParser(const char* text, int32_t bandwidth)
      : cursor_(text), bandwidth_(bandwidth) {
    Next();
  }

  int32_t Evaluate() {
    const int32_t value = Expression(0);
    return failed_ ? 0 : value;
  }

 private:
  // Nested parentheses deeper than this are refused rather than recursing
  // without bound.
  static constexpr int kMaxDepth = 64;

  void Next() {
    while (*cursor_ == ' ' || *cursor_ == '\t')
      ++cursor_;
    start_ = cursor_;
    const char c = *cursor_;
    // At the end of a condition the cursor stays put, so further calls yield kEnd again.
    if (c == '\0' || c == ',' || c == ';') {
      token_ = kEnd;
      return;
    }
    if (c == '$') {
      ++cursor_;
      name_.clear();
      while ((*cursor_ >= 'a' && *cursor_ <= 'z') ||
             (*cursor_ >= 'A' && *cursor_ <= 'Z')) {
        name_ += *cursor_++;
      }
      token_ = kVariable;
      return;
    }
    if (c >= '0' && c <= '9') {
      uint32_t value = 0;
      while (*cursor_ >= '0' && *cursor_ <= '9')
        value = value * 10 + static_cast<uint32_t>(*cursor_++ - '0');
      number_ = static_cast<int32_t>(value);
      token_ = kNumber;
      return;
    }
    // Tried in order, so a two-character symbol has to precede its one-character prefix: with "<"
    // first, "<=" would be read as "<" followed by "=".
    const struct {
      const char* text;
      Token token;
    } kSymbols[] = {{"&&", kAnd},          {"||", kOr},    {"<=", kLessEqual},
                    {">=", kGreaterEqual}, {"==", kEqual}, {"<", kLess},
                    {">", kGreater},       {"=", kAssign}, {"(", kOpen},
                    {")", kClose}};
    for (const auto& symbol : kSymbols) {
      const size_t length = strlen(symbol.text);
      if (strncmp(cursor_, symbol.text, length) == 0) {
        cursor_ += length;
        token_ = symbol.token;
        return;
      }
    }
    print_message(MSGL_ERROR, "asmrule: syntax error\n");
    failed_ = true;
    token_ = kError;
  }

  int32_t Variable() const {
    if (name_ == "Bandwidth")
      return bandwidth_;
    return 0;  // "OldPNMPlayer" and unknown names.
  }

  int32_t Operand(int depth) {
    if (failed_)
      return 0;
    switch (token_) {
      case kVariable: {
        const int32_t value = Variable();
        Next();
        return value;
      }
      case kNumber: {
        const int32_t value = number_;
        Next();
        return value;
      }
      case kOpen: {
        Next();
        if (token_ == kClose) {
          print_message(MSGL_ERROR, "asmrule: parse error\n");
          failed_ = true;
          return 0;
        }
        // The top level is depth 0, so 64 nested parentheses are accepted and the 65th fails the
        // rule.
        if (depth >= kMaxDepth) {
          failed_ = true;
          return 0;
        }
        const int32_t value = Expression(depth + 1);
        if (token_ != kClose) {
          print_message(MSGL_ERROR, "asmrule: no closing ')'\n");
          failed_ = true;
          return 0;
        }
        Next();
        return value;
      }
      default:
        print_message(MSGL_ERROR, "asmrule: syntax error at %s\n", start_);
        failed_ = true;
        return 0;
    }
  }

  int32_t Comparison(int depth) {
    const int32_t left = Operand(depth);
    if (failed_)
      return 0;
    const Token relation = token_;
    // Without a relation the operand itself is the value, so "$Bandwidth" alone holds whenever the
    // bandwidth is nonzero.
    if (relation != kLess && relation != kLessEqual && relation != kEqual &&
        relation != kGreaterEqual && relation != kGreater) {
      return left;
    }
    Next();
    const int32_t right = Operand(depth);
    switch (relation) {
      case kLess:
        return left < right;
      case kLessEqual:
        return left <= right;
      case kEqual:
        return left == right;
      case kGreaterEqual:
        return left >= right;
      default:
        return left > right;
    }
  }

  int32_t Expression(int depth) {
    const int32_t left = Comparison(depth);
    if (failed_ || (token_ != kAnd && token_ != kOr))
      return left;
    const Token logic = token_;
    Next();
    // The right side is read even when the left already decides, because reading it also checks
    // its syntax and moves past it.
    const int32_t right = Comparison(depth);
    // A second logical operator at this level is not read.
    return logic == kAnd ? (left && right) : (left || right);
  }

  const char* cursor_;
  const char* start_ = nullptr;
  int32_t bandwidth_;
  Token token_ = kEnd;
  std::string name_;
  int32_t number_ = 0;
  bool failed_ = false;
};

}  // namespace

int32_t asmrule_evaluate(const char* text, int32_t bandwidth) {
  RuleParser parser(text, bandwidth);
  return parser.Evaluate();
}

std::vector<int> asm_match_rules(const char* book, int32_t bandwidth) {
  std::vector<int> matches;
  if (!book)
    return matches;
  // Counting semicolons first means that text after the last one is no rule. At 700, "#($Bandwidth
  // < 500),a;#($Bandwidth >= 500),b;" has two rules and yields index 1 alone.
  int rules = 0;
  for (const char* c = book; *c; ++c)
    rules += *c == ';';
  const char* cursor = book;
  for (int k = 0; k < rules; ++k) {
    while (*cursor == ' ' || *cursor == '\t')
      ++cursor;
    // A condition that cannot be read evaluates to 0, so its rule is left out while the later ones
    // are still tried.
    const bool matched =
        *cursor != '#' || asmrule_evaluate(cursor + 1, bandwidth) != 0;
    if (matched) {
      print_message(MSGL_TRACE, "rule[%d] = %d matched\n", k, k);
      matches.push_back(k);
    }
    const char* end = strchr(cursor, ';');
    if (!end)
      break;
    cursor = end + 1;
  }
  return matches;
}
