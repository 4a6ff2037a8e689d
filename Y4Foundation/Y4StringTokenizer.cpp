/*
 * Walks the referenced text with one position. The constructor and each nextToken end by skipping
 * separators, so the position rests on a token's first unit or at the end.
 */
#include "Y4Foundation/Y4StringTokenizer.h"

namespace Zorv {

Y4StringTokenizer::Y4StringTokenizer(const Y4String& text, const Y4String& separators)
    : _text(text), _separators(separators) {
    skipSeparators();
}

Y4StringTokenizer::~Y4StringTokenizer() = default;

void Y4StringTokenizer::skipSeparators() {
    size_t p = _text.str().find_first_not_of(_separators.str(), _position);
    // With an empty separator set, the whole text is one token.
    _position = p == std::u16string::npos ? _text.str().size() : p;
}

bool Y4StringTokenizer::nextToken(Y4String& token) {
    const std::u16string& t = _text.str();
    if (_position >= t.size()) return false;
    size_t end = t.find_first_of(_separators.str(), _position);
    if (end == std::u16string::npos) end = t.size();
    token = Y4String(t.substr(_position, end - _position));
    _position = end;
    skipSeparators();
    return true;
}

}  // namespace Zorv
