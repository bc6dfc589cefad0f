// The rule books of RealMedia streams: each rule, up to its ";", either
// always applies or starts with "#" and a condition on the player's
// bandwidth, like "#($Bandwidth >= 500) && ($Bandwidth < 1000),...".

#ifndef KESTREL_MEDIA_NET_ASM_RULE_H_
#define KESTREL_MEDIA_NET_ASM_RULE_H_

#include <stdint.h>

#include <vector>

// The value of the condition at |text| (after the "#"), up to "," or ";":
// nonzero when it holds; 0 on a syntax error.
int32_t asmrule_evaluate(const char* text, int32_t bandwidth);
// The indexes of the rules of |book| that apply at |bandwidth|.
std::vector<int> asm_match_rules(const char* book, int32_t bandwidth);

#endif  // KESTREL_MEDIA_NET_ASM_RULE_H_
