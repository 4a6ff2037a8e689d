#pragma once

#include <string>
#include <string_view>
#include <vector>

// Windows command-line rules shared by CreateProcessW, the stand-in programs and the tests.
namespace vantu::proc {

// The arguments as the C runtime splits them: the program name ends at the closing quote or at the first blank and
// keeps its backslashes; later arguments follow the backslash-and-quote rules ("" inside quotes gives one quote).
std::vector<std::u16string> splitArguments(std::u16string_view commandLine);

// One argument written so that splitArguments gives it back unchanged (quoted only when it needs quotes).
std::u16string quoteArgument(std::u16string_view argument);

// The image names CreateProcessW tries for a command line without application name, in order: a quoted first
// token alone; otherwise every prefix that ends before a blank, shortest first ("C:\Program Files\a b" tries
// "C:\Program", "C:\Program Files\a", "C:\Program Files\a b").
std::vector<std::u16string> imageCandidates(std::u16string_view commandLine);

// ".exe" appended when the file name has no extension.
std::u16string withExeExtension(std::u16string_view name);

// The file name after the last backslash or slash.
std::u16string_view fileNameOf(std::u16string_view path);

}  // namespace vantu::proc
