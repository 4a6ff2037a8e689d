// Each CASE must be refused by the compiler with the named diagnostic; CASE 0 must compile.
#include <cstdint>
#include <vector>

#include "Y4Foundation/Y4Format.h"
#include "Y4Foundation/Y4String.h"

using namespace Zorv;

void check(const char16_t* fromData) {
#if CASE == 0
    // Each argument fits its conversion: %s takes 8-bit text, %S 16-bit text, %@ a Y4String and
    // %I64d an int64_t, while %% takes none.
    y4Format(u"%d %s %S %@ %I64d %%", 1, "a", u"b", Y4String(u"c"), int64_t{2});
    // frameworkFormat swaps %s and %S and refuses %@, as CASE 7 shows.
    frameworkFormat(u"%s %S %I64d", u"a", "b", int64_t{3});
    // A format known only at run time goes through runtimeFormat; passed bare, it is refused, as
    // CASE 10 shows.
    y4Format(runtimeFormat(fromData), 1);
#elif CASE == 1
    y4Format(u"%d");
#elif CASE == 2
    y4Format(u"%d", 1, 2);
#elif CASE == 3
    y4Format(u"%s", 5);
#elif CASE == 4
    y4Format(u"%d", int64_t{1});
#elif CASE == 5
    y4Format(u"100%");
#elif CASE == 6
    y4Format(u"%5 items", 1);
#elif CASE == 7
    frameworkFormat(u"%@", Y4String(u"x"));
#elif CASE == 8
    frameworkFormat(u"%s", "8-bit");
#elif CASE == 9
    y4Format(u"%d", std::vector<int>{});
#elif CASE == 10
    y4Format(fromData);
#endif
    (void)fromData;
}
