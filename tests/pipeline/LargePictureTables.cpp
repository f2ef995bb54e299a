/*
 * Holds the expected results as constants and turns the plan names written beside them into steps
 * the pipeline can run. A test takes a row of a table, passes its plan to planNamed, runs the
 * steps over the pattern picture and compares the outcome with the same row, so one string both
 * selects the work and labels the answer. The two kernels stay private here and reach a test only
 * through their names. The second table has no coordinates of its own: its colours are matched by
 * position with the list of places. A change to a kernel, a name or a place therefore makes the
 * figures beside it stale.
 */
#include "pipeline/LargePictureTables.h"

#include <stdexcept>
#include <string>

namespace imageproc::testing {

using pipeline::Step;
using pipeline::StepKind;

namespace {

// Weights row by row from the top, divisor, bias, radius.
const Step kCustom3x3{StepKind::Custom,
                      {{{{{9.0f, 9.0f, 9.0f, 9.0f, 9.0f}},
                         {{9.0f, 1.0f, 2.0f, 0.3f, 9.0f}},
                         {{9.0f, 0.5f, -3.0f, 0.25f, 9.0f}},
                         {{9.0f, -0.7f, 1.5f, 1.0f, 9.0f}},
                         {{9.0f, 9.0f, 9.0f, 9.0f, 9.0f}}}},
                       4,
                       10},
                      1};
// Radius 2 makes all 25 weights count. Turned by 180 degrees the kernel is the same, but mirrored
// left to right it is not (0.1 and 0.25 change corners), so the expected colours can tell a
// mirrored kernel from a right one; the 3 x 3 kernel has neither symmetry. In the 2049 x 3 and 3 x
// 2049 pictures no pixel has two neighbours on every side. There the table gives this kernel the
// same digest as diffuse, and black at the listed pixels just inside the frame: the equal digests
// are expected, not a copying slip.
const Step kCustom5x5{StepKind::Custom,
                      {{{{{0.1f, 0.0f, 1.0f, -0.6f, 0.25f}},
                         {{1.0f, 0.5f, 2.0f, 0.5f, 1.0f}},
                         {{-1.0f, 0.3f, 1.25f, 0.3f, -1.0f}},
                         {{1.0f, 0.5f, 2.0f, 0.5f, 1.0f}},
                         {{0.25f, -0.6f, 1.0f, 0.0f, 0.1f}}}},
                       -7,
                       -20},
                      2};

}  // namespace

// clang-format off
const std::vector<WholePicture> kWholePictures{
    {1000, 700, "smooth", 0xA33194FE789FDE4Au,
     {{0, 0, 0xBE7039}, {1, 1, 0x8C5884}, {2, 2, 0x995E9D}, {500, 350, 0x8E657F},
      {997, 697, 0xB26873}, {998, 698, 0x8A6060}, {999, 699, 0x5965D1}}},
    {1000, 700, "sharpen", 0x523748D40B02B137u,
     {{0, 0, 0xBE7039}, {1, 1, 0xFF37EA}, {2, 2, 0x0074EA}, {500, 350, 0x002610},
      {997, 697, 0xB6003E}, {998, 698, 0xFFFFA4}, {999, 699, 0x5965D1}}},
    {1000, 700, "emboss", 0x943290B09FB90273u,
     {{0, 0, 0xBE7039}, {1, 1, 0xFF6459}, {2, 2, 0x1D158B}, {500, 350, 0x219A16},
      {997, 697, 0x595341}, {998, 698, 0xFFFD34}, {999, 699, 0x5965D1}}},
    {1000, 700, "diffuse", 0xDD8F799DAE47CA50u,
     {{0, 0, 0xBE7039}, {1, 1, 0x000000}, {2, 2, 0xCC788D}, {500, 350, 0x5310F0},
      {997, 697, 0xDF13B5}, {998, 698, 0x000000}, {999, 699, 0x5965D1}}},
    {1000, 700, "pixelize", 0xA2F9F2D5F39163DDu,
     {{0, 0, 0xBE7039}, {1, 1, 0xED4AAF}, {2, 2, 0x2866D6}, {500, 350, 0xCBE9FA},
      {997, 697, 0x6715EF}, {998, 698, 0x000000}, {999, 699, 0x000000}}},
    {1000, 700, "solarize", 0xD1D4DD1BB61FF93Bu,
     {{0, 0, 0xBE7039}, {1, 1, 0xEDB5AF}, {2, 2, 0xD799D6}, {500, 350, 0xBFC1AD},
      {997, 697, 0xC7F0B9}, {998, 698, 0xEEE285}, {999, 699, 0x5965D1}}},
    {1000, 700, "custom3x3", 0x0B83AAAECCB25100u,
     {{0, 0, 0xBE7039}, {1, 1, 0x0C6A76}, {2, 2, 0xEE5458}, {500, 350, 0xD192A8},
      {997, 697, 0x3D8060}, {998, 698, 0x150E43}, {999, 699, 0x5965D1}}},
    {1000, 700, "custom5x5", 0xCF7C2BFE1343C59Bu,
     {{0, 0, 0xBE7039}, {1, 1, 0x000000}, {2, 2, 0xEDC0FF}, {500, 350, 0xDAD7FF},
      {997, 697, 0xFF8CAE}, {998, 698, 0x000000}, {999, 699, 0x5965D1}}},
    {1000, 700, "diffuse, pixelize, smooth", 0xBB7A98B36D5547C5u,
     {{0, 0, 0xBE7039}, {1, 1, 0x8C5884}, {2, 2, 0x995E9D}, {500, 350, 0x8E657F},
      {997, 697, 0xB26873}, {998, 698, 0x8A6060}, {999, 699, 0x000000}}},
    {1000, 700, "pixelize, diffuse, pixelize", 0x74F35518B6DF55DEu,
     {{0, 0, 0xBE7039}, {1, 1, 0x000000}, {2, 2, 0xC2792C}, {500, 350, 0x24E2DE},
      {997, 697, 0x2AD697}, {998, 698, 0x517672}, {999, 699, 0x000000}}},
    {2049, 3, "smooth", 0xE966DD4F715CEB67u,
     {{0, 0, 0xBE7039}, {1, 1, 0x8C5884}, {2, 2, 0x2866D6}, {1024, 1, 0x7C80A3},
      {2046, 0, 0xDC0040}, {2047, 1, 0x826582}, {2048, 2, 0x66F4A3}}},
    {2049, 3, "sharpen", 0xED95466DE172DF6Eu,
     {{0, 0, 0xBE7039}, {1, 1, 0xFF37EA}, {2, 2, 0x2866D6}, {1024, 1, 0x0016F4},
      {2046, 0, 0xDC0040}, {2047, 1, 0xBE0FFF}, {2048, 2, 0x66F4A3}}},
    {2049, 3, "emboss", 0x71181CF19461F91Eu,
     {{0, 0, 0xBE7039}, {1, 1, 0xFF6459}, {2, 2, 0x2866D6}, {1024, 1, 0x0BD3E5},
      {2046, 0, 0xDC0040}, {2047, 1, 0xE26AAD}, {2048, 2, 0x66F4A3}}},
    {2049, 3, "diffuse", 0x06D80BA1C4CA9D87u,
     {{0, 0, 0xBE7039}, {1, 1, 0x000000}, {2, 2, 0x2866D6}, {1024, 1, 0x000000},
      {2046, 0, 0xDC0040}, {2047, 1, 0x000000}, {2048, 2, 0x66F4A3}}},
    {2049, 3, "pixelize", 0x3E0B2CA2A034C857u,
     {{0, 0, 0xBE7039}, {1, 1, 0xED4AAF}, {2, 2, 0x2866D6}, {1024, 1, 0x000000},
      {2046, 0, 0xDC0040}, {2047, 1, 0x000000}, {2048, 2, 0x000000}}},
    {2049, 3, "solarize", 0xBCE38127895DEED0u,
     {{0, 0, 0xBE7039}, {1, 1, 0xEDB5AF}, {2, 2, 0x2866D6}, {1024, 1, 0xE2AAB8},
      {2046, 0, 0xDC0040}, {2047, 1, 0xC8F5D0}, {2048, 2, 0x66F4A3}}},
    {2049, 3, "custom3x3", 0x2D18A97AEEA2B262u,
     {{0, 0, 0xBE7039}, {1, 1, 0x0C6A76}, {2, 2, 0x2866D6}, {1024, 1, 0x94B56C},
      {2046, 0, 0xDC0040}, {2047, 1, 0x06CD62}, {2048, 2, 0x66F4A3}}},
    {2049, 3, "custom5x5", 0x06D80BA1C4CA9D87u,
     {{0, 0, 0xBE7039}, {1, 1, 0x000000}, {2, 2, 0x2866D6}, {1024, 1, 0x000000},
      {2046, 0, 0xDC0040}, {2047, 1, 0x000000}, {2048, 2, 0x66F4A3}}},
    {2049, 3, "diffuse, pixelize, smooth", 0xD8054E8B9ED9DB44u,
     {{0, 0, 0xBE7039}, {1, 1, 0x8C5884}, {2, 2, 0x2866D6}, {1024, 1, 0x7C80A3},
      {2046, 0, 0xDC0040}, {2047, 1, 0x826582}, {2048, 2, 0x000000}}},
    {2049, 3, "pixelize, diffuse, pixelize", 0xA2A4EB727C722589u,
     {{0, 0, 0xBE7039}, {1, 1, 0xD850C9}, {2, 2, 0xD850C9}, {1024, 1, 0x000000},
      {2046, 0, 0x000000}, {2047, 1, 0x000000}, {2048, 2, 0x000000}}},
    {3, 2049, "smooth", 0x515C96FDE4233597u,
     {{0, 0, 0xBE7039}, {1, 1, 0x8C5884}, {2, 2, 0x2866D6}, {1, 1024, 0x767879},
      {0, 2046, 0x68AF1A}, {1, 2047, 0x599882}, {2, 2048, 0x19EBBF}}},
    {3, 2049, "sharpen", 0x0F6C6700A96DCD96u,
     {{0, 0, 0xBE7039}, {1, 1, 0xFF37EA}, {2, 2, 0x2866D6}, {1, 1024, 0x008200},
      {0, 2046, 0x68AF1A}, {1, 2047, 0x2300E0}, {2, 2048, 0x19EBBF}}},
    {3, 2049, "emboss", 0x46731C4C48A6E6C4u,
     {{0, 0, 0xBE7039}, {1, 1, 0xFF6459}, {2, 2, 0x2866D6}, {1, 1024, 0x4CB814},
      {0, 2046, 0x68AF1A}, {1, 2047, 0xA13C5F}, {2, 2048, 0x19EBBF}}},
    {3, 2049, "diffuse", 0xCE45627177ED5771u,
     {{0, 0, 0xBE7039}, {1, 1, 0x000000}, {2, 2, 0x2866D6}, {1, 1024, 0x000000},
      {0, 2046, 0x68AF1A}, {1, 2047, 0x000000}, {2, 2048, 0x19EBBF}}},
    {3, 2049, "pixelize", 0x762DD72346F56696u,
     {{0, 0, 0xBE7039}, {1, 1, 0xED4AAF}, {2, 2, 0x2866D6}, {1, 1024, 0xE12B9C},
      {0, 2046, 0x68AF1A}, {1, 2047, 0x3A2F9E}, {2, 2048, 0x19EBBF}}},
    {3, 2049, "solarize", 0x5A1836FFEAC35190u,
     {{0, 0, 0xBE7039}, {1, 1, 0xEDB5AF}, {2, 2, 0x2866D6}, {1, 1024, 0xEA9CF7},
      {0, 2046, 0x68AF1A}, {1, 2047, 0xC5D09E}, {2, 2048, 0x19EBBF}}},
    {3, 2049, "custom3x3", 0x166305EF1E11CEE1u,
     {{0, 0, 0xBE7039}, {1, 1, 0x0C6A76}, {2, 2, 0x2866D6}, {1, 1024, 0xA538C8},
      {0, 2046, 0x68AF1A}, {1, 2047, 0xBBEA3A}, {2, 2048, 0x19EBBF}}},
    {3, 2049, "custom5x5", 0xCE45627177ED5771u,
     {{0, 0, 0xBE7039}, {1, 1, 0x000000}, {2, 2, 0x2866D6}, {1, 1024, 0x000000},
      {0, 2046, 0x68AF1A}, {1, 2047, 0x000000}, {2, 2048, 0x19EBBF}}},
    {3, 2049, "diffuse, pixelize, smooth", 0xC32B3C4A664B2FF7u,
     {{0, 0, 0xBE7039}, {1, 1, 0x8C5884}, {2, 2, 0x2866D6}, {1, 1024, 0x767879},
      {0, 2046, 0x68AF1A}, {1, 2047, 0x599882}, {2, 2048, 0x19EBBF}}},
    {3, 2049, "pixelize, diffuse, pixelize", 0x5078005E8E38640Cu,
     {{0, 0, 0xBE7039}, {1, 1, 0x000000}, {2, 2, 0x2866D6}, {1, 1024, 0x000000},
      {0, 2046, 0x000000}, {1, 2047, 0x000000}, {2, 2048, 0x19EBBF}}},
};

// The order is part of the data: colour i of every row in kLargePictures belongs to place i here,
// so places can't be sorted, inserted or swapped without doing the same to each row. The first
// eight lie on the frame, the next four on the ring one pixel in, and (2, 2) and (4997, 3997) one
// ring further. The frame and ring come up again later, at (4999, 2999), (3333, 3999) and (4998,
// 3001). A list shorter than kLargePlaceCount would still compile, with (0, 0) filling the rest.
const std::array<Place, kLargePlaceCount> kLargePlaces{{
    {0, 0}, {4999, 0}, {0, 3999}, {4999, 3999}, {2500, 0}, {0, 1777}, {4999, 1234}, {1234, 3999},
    {1, 1}, {1, 2000}, {4998, 2001}, {2503, 3998}, {2, 2}, {4997, 3997}, {4999, 2999}, {4998, 3001},
    {3333, 3999}, {2500, 2000}, {1777, 1333}, {4001, 17}
}};

// In the seven single steps other than pixelize, the ten places on the frame (0 to 7, 14 and 16)
// have the same colours from row to row; a difference there points at the handling of the frame,
// not at the filter. The chain ending in smooth has the colours of smooth alone at the ten inner
// places, and its earlier steps show only on the frame: place 1 is 0x1C241C after smooth and black
// after the chain. A row short of colours would compile and expect black, a colour that also
// occurs as a real result.
const std::vector<PlacedColours> kLargePictures{
    {"smooth", {0xBE7039, 0x1C241C, 0xBED192, 0x2AB998, 0x59B5DB, 0x63ADC7, 0x660CEA, 0xA0538D,
     0x8C5884, 0x93808C, 0x895E5B, 0x7C5A65, 0x995E9D, 0x948496, 0x878E35, 0x569A5A, 0xE68520,
     0x848562, 0xB9835F, 0x877D9A}},
    {"sharpen", {0xBE7039, 0x1C241C, 0xBED192, 0x2AB998, 0x59B5DB, 0x63ADC7, 0x660CEA, 0xA0538D,
     0xFF37EA, 0x00FFFF, 0x5696C4, 0xB200FF, 0x0074EA, 0xFFEC7C, 0x878E35, 0x42C800, 0xE68520,
     0x00DEB0, 0xFFFF82, 0x001664}},
    {"emboss", {0xBE7039, 0x1C241C, 0xBED192, 0x2AB998, 0x59B5DB, 0x63ADC7, 0x660CEA, 0xA0538D,
     0xFF6459, 0x466649, 0xEC50FF, 0x706DFF, 0x1D158B, 0xD38292, 0x878E35, 0xCCB376, 0xE68520,
     0x3391FB, 0xDC801B, 0x656AB1}},
    {"diffuse", {0xBE7039, 0x1C241C, 0xBED192, 0x2AB998, 0x59B5DB, 0x63ADC7, 0x660CEA, 0xA0538D,
     0x000000, 0x000000, 0x000000, 0x000000, 0xCC788D, 0xB00DFE, 0x878E35, 0x000000, 0xE68520,
     0xD6E33D, 0xD85D99, 0x019DF5}},
    {"pixelize", {0xBE7039, 0x000000, 0xBED192, 0xC438C9, 0x59B5DB, 0x63ADC7, 0x000000, 0x000000,
     0xED4AAF, 0xF0ED3B, 0x000000, 0x58CA4E, 0x6548AB, 0xC438C9, 0xDCDCCC, 0xFE20E0, 0x93722D,
     0x370839, 0xB62D3F, 0xBA3741}},
    {"solarize", {0xBE7039, 0x1C241C, 0xBED192, 0x2AB998, 0x59B5DB, 0x63ADC7, 0x660CEA, 0xA0538D,
     0xEDB5AF, 0xEDB9BE, 0x8D808A, 0xA5E1F8, 0xD799D6, 0xDFE59C, 0x878E35, 0xB2D0FC, 0xE68520,
     0xEB96BE, 0xF9E484, 0xE6D58A}},
    {"custom3x3", {0xBE7039, 0x1C241C, 0xBED192, 0x2AB998, 0x59B5DB, 0x63ADC7, 0x660CEA, 0xA0538D,
     0x0C6A76, 0xFF1900, 0x7B6E02, 0x594138, 0xEE5458, 0x0B6312, 0x878E35, 0x183580, 0xE68520,
     0xFF900B, 0x48185F, 0xB85AAE}},
    {"custom5x5", {0xBE7039, 0x1C241C, 0xBED192, 0x2AB998, 0x59B5DB, 0x63ADC7, 0x660CEA, 0xA0538D,
     0x000000, 0x000000, 0x000000, 0x000000, 0xEDC0FF, 0xA5D9D5, 0x878E35, 0x000000, 0xE68520,
     0xDFFFB6, 0xFFEBB8, 0xCC82FF}},
    {"diffuse, pixelize, smooth", {0xBE7039, 0x000000, 0x9BC286, 0xDFE59C, 0x59B5DB, 0x63ADC7,
     0x6B71FD, 0x000000, 0x8C5884, 0x93808C, 0x895E5B, 0x7C5A65, 0x995E9D, 0x948496, 0x000000,
     0x569A5A, 0x964984, 0x848562, 0xB9835F, 0x877D9A}},
    {"pixelize, diffuse, pixelize", {0xBE7039, 0x000000, 0x000000, 0x2BD4A1, 0x59B5DB, 0x63ADC7,
     0x2AC4B7, 0x000000, 0x000000, 0x000000, 0xC6048D, 0xDC0D14, 0x0133C1, 0x2BD4A1, 0x000000,
     0xCBB234, 0xF54720, 0x1496BE, 0xD85D99, 0x5033ED}},
};
// clang-format on

std::vector<Step> planNamed(std::string_view plan) {
    // Names are peeled off the front of the view one at a time. "diffuse, pixelize, smooth" is cut
    // at 7, then at 8, and the last round finds no separator and takes what is left.
    std::vector<Step> steps;
    // An empty plan gives no steps and no error, and a separator at the very end is ignored, as
    // nothing remains after it.
    while (!plan.empty()) {
        // The separator is the comma and the space together; "diffuse,smooth" would be looked up
        // as one name.
        const auto comma = plan.find(", ");
        // With no separator left, comma is npos and substr takes the whole rest, so the last name
        // needs no case of its own.
        const std::string_view name = plan.substr(0, comma);
        // The npos test has to come first, because npos + 2 wraps round to 1 and would leave a
        // piece of the last name to be read again. Moving plan on doesn't disturb name, which
        // views the caller's characters and not plan itself.
        plan = comma == std::string_view::npos ? std::string_view{} : plan.substr(comma + 2);
        // The kernels are matched before the commands because their names stand for weights,
        // divisor, bias and radius too, which a step's kind alone can't supply.
        if (name == "custom3x3") {
            steps.push_back(kCustom3x3);
        } else if (name == "custom5x5") {
            steps.push_back(kCustom5x5);
        } else if (const auto kind = pipeline::stepNamed(name)) {
            // Only the kind is given; the other parts of the step are left at their defaults.
            steps.push_back({*kind});
        } else {
            // An unknown name stops the test here, where a skipped one would run a shorter plan
            // and show up only as wrong colours. The name is made a string first, since a string
            // and a view don't join with +.
            throw std::invalid_argument("no step named " + std::string(name));
        }
    }
    // Steps keep the order of the names, and repeats stay: "pixelize, diffuse, pixelize" gives
    // three.
    return steps;
}

}  // namespace imageproc::testing
