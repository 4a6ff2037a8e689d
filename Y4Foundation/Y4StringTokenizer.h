#pragma once

#include "Y4Foundation/Y4String.h"

namespace Zorv {

// Splits a text at any of the separator characters; separators are dropped and empty tokens skipped. The text is
// not copied: it must outlive the tokenizer and stay unchanged meanwhile.
class Y4StringTokenizer : public Y4Object {
public:
    // Keeps a reference to text, which must outlive the tokenizer: a temporary text is refused.
    Y4StringTokenizer(const Y4String& text, const Y4String& separators);
    Y4StringTokenizer(Y4String&& text, const Y4String& separators) = delete;
    ~Y4StringTokenizer() override;

    // Copies the current token into token and moves on; false when no token is left.
    bool nextToken(Y4String& token);

private:
    void skipSeparators();

    const Y4String& _text;
    Y4String _separators;
    size_t _position = 0;
};

}  // namespace Zorv
