// The one form of the program's problem lines, and names quoted as `ls
// --quoting-style=shell-escape` quotes them: each expected text below is what ls printed for that
// name in a UTF-8 locale, but for the '' that ls puts in front of a name holding a single quote
// (the same name to a shell).

#include <gtest/gtest.h>

#include <string>

#include "cli/Report.h"

namespace imageproc::cli {
namespace {

TEST(QuotedNames, OrdinaryNamesAsTheyAre) {
    for (const char* name : {"photo.jpg", "a b/c d.jpg", "it's.jpg", "caf\xc3\xa9.jpg",
                             "\xe6\x97\xa5\xe6\x9c\xac.png", "-", "", "$HOME*?.bmp"})
        EXPECT_EQ(quotedName(name), name);
}

TEST(QuotedNames, ControlAndNonPrintingBytesAsAShellReadsThem) {
    const struct {
        std::string name;
        const char* quoted;
    } cases[] = {
        {"a\rb", "'a'$'\\r''b'"},
        {"\rb", "''$'\\r''b'"},
        {"a\r", "'a'$'\\r'"},
        {"tab\tx", "'tab'$'\\t''x'"},
        {"b\a", "'b'$'\\a'"},
        {"c\b", "'c'$'\\b'"},
        {"d\v", "'d'$'\\v'"},
        {"f\f", "'f'$'\\f'"},
        {"n\n", "'n'$'\\n'"},
        {"e\x1b", "'e'$'\\033'"},
        {"x\x01y", "'x'$'\\001''y'"},
        {"del\x7f", "'del'$'\\177'"},
        {"bad\xff", "'bad'$'\\377'"},
        {"\xc2\x85"
         "c1",
         "''$'\\302\\205''c1'"},                           // a C1 control
        {"\xe2\x80\xa8ls", "''$'\\342\\200\\250''ls'"},    // the line separator
        {"\xed\xa0\x80sur", "''$'\\355\\240\\200''sur'"},  // a surrogate
        {"\xf4\x90\x80\x80"
         "big",
         "''$'\\364\\220\\200\\200''big'"},         // past U+10FFFF
        {"\xc0\xafover", "''$'\\300\\257''over'"},  // an overlong form
        {"cut\xe6\x97", "'cut'$'\\346\\227'"},      // a character cut off
        {"q'\x01", "'q'\\'''$'\\001'"},
        {std::string("nul\0x", 5), "'nul'$'\\000''x'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quotedName(c.name), c.quoted) << c.quoted;
}

TEST(ProblemLines, NameTheFileAndQuoteIt) {
    EXPECT_EQ(problemLine("in/a.jpg", "No such file or directory"),
              "imageproc-cli: in/a.jpg: No such file or directory\n");
    EXPECT_EQ(problemLine("list\r", "Is a directory"),
              "imageproc-cli: 'list'$'\\r': Is a directory\n");
    EXPECT_EQ(warningLine("k.flr", "ends after 3 fields; a filter file has 28"),
              "imageproc-cli: k.flr: warning: ends after 3 fields; a filter file has 28\n");
    EXPECT_EQ(programLine("not enough memory"), "imageproc-cli: not enough memory\n");
}

}  // namespace
}  // namespace imageproc::cli
