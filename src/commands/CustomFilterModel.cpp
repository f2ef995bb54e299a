#include "commands/CustomFilterModel.h"

#include <cmath>

#include "platform/numbers.h"
#include "state/ImgMod.h"

namespace imageproc {

namespace {

constexpr std::size_t kFirstWeightField = 3;

// A box as the user sees it: by its label, or by its place in the grid counted from 1.
std::string boxName(std::size_t field) {
    if (field == 1) return "Divide";
    if (field == 2) return "Bias";
    const std::size_t index = field - kFirstWeightField;
    return "The weight in row " + std::to_string(index / 5 + 1) + ", column " +
           std::to_string(index % 5 + 1);
}

// Whether the number rounds, ties to even, to a 16-bit integer without saturating.
bool fitsInt16(double v) {
    return v >= -32768.5 && v < 32767.5;
}

}  // namespace

CustomFilterModel::CustomFilterModel(ImgMod& filterState, FileDialogBackend& files,
                                     CustomFilterView& view)
    : CommonDialog1(files), filterState_(filterState), view_(view) {
    const filterfile::FilterTexts initial = initialTexts();
    Text1 = initial.weights;
    Text2 = initial.divisor;
    Text3 = initial.bias;
    visible_.fill(true);
}

filterfile::FilterTexts CustomFilterModel::initialTexts() {
    filterfile::FilterTexts texts{"3", "9", "0", {}};
    const std::string one(1, '1');
    for (int index : {6, 7, 8, 11, 12, 13, 16, 17, 18})
        texts.weights[index] = one;
    return texts;
}

const std::array<int, 16>& CustomFilterModel::outerRing() {
    // The top and bottom rows column by column, then the ends of the rows between.
    static constexpr std::array<int, 16> kRing{0, 20, 1, 21, 2,  22, 3,  23,
                                               4, 24, 5, 9,  10, 14, 15, 19};
    return kRing;
}

filterfile::FilterTexts CustomFilterModel::texts() const {
    return {option1_ ? "3" : "5", Text2, Text3, Text1};
}

void CustomFilterModel::Form_Load() {
    Option1_Click();
}

void CustomFilterModel::Option1_Click() {
    setRingVisible(false);
}

void CustomFilterModel::Option2_Click() {
    setRingVisible(true);
}

void CustomFilterModel::setRingVisible(bool visible) {
    for (int index : outerRing()) {
        visible_[index] = visible;
        view_.boxVisibilityChanged(index);
    }
}

void CustomFilterModel::chooseOption1() {
    option1_ = true;
    Option1_Click();
}

void CustomFilterModel::chooseOption2() {
    option1_ = false;
    Option2_Click();
}

// Every box is checked before anything is stored, so a refused value leaves the shared
// settings exactly as they were.
std::string CustomFilterModel::refusalOfNumbers() const {
    for (int index = 0; index < kBoxCount; ++index) {
        const double v = numbers::textToNumber(Text1[index]);
        if (std::isinf(numbers::toSingle(v))) {
            return boxName(kFirstWeightField + index) + " holds " + Text1[index] +
                   ", which lies beyond the range of single precision.";
        }
    }
    const std::string* texts[] = {&Text2, &Text3};
    for (std::size_t field = 1; field <= 2; ++field) {
        const std::string& text = *texts[field - 1];
        if (!fitsInt16(numbers::textToNumber(text))) {
            return boxName(field) + " holds " + text + ", which lies outside -32768 to 32767.";
        }
    }
    return {};
}

Outcome CustomFilterModel::Command1_Click() {
    if (const std::string refusal = refusalOfNumbers(); !refusal.empty()) {
        view_.dialogMessage(refusal);
        return Outcome::refused(refusal, refusal);
    }
    filterState_.FilterCancelled = kFalse;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            filterState_.FilterKernel[i][j] =
                numbers::toSingle(numbers::textToNumber(Text1[5 * i + j]));
        }
    }
    filterState_.FilterDivisor = numbers::toInt16(numbers::textToNumber(Text2));
    filterState_.FilterBias = numbers::toInt16(numbers::textToNumber(Text3));
    view_.dialogHidden();
    return Outcome::done();
}

void CustomFilterModel::Command2_Click() {
    filterState_.FilterCancelled = kTrue;
    view_.dialogHidden();
}

std::string CustomFilterModel::refusalOfTexts() const {
    const std::vector<std::string> fields = filterfile::fieldsOf(texts());
    for (std::size_t field = 1; field < fields.size(); ++field) {
        if (const std::string why = filterfile::unwritableReason(fields[field]); !why.empty()) {
            return boxName(field) + " " + why +
                   ", which a filter file cannot keep. Nothing was saved.";
        }
    }
    return {};
}

bool CustomFilterModel::chooseFilterFile(FileDialogBackend::Kind kind) {
    CommonDialog1.Filter = kFileFilter;
    if (kind == FileDialogBackend::Kind::Save) {
        CommonDialog1.ShowSave();
    } else {
        CommonDialog1.ShowOpen();
    }
    // A cancelled dialog changes nothing, the caption included.
    return !CommonDialog1.Cancelled();
}

void CustomFilterModel::showFileTitle() {
    caption_ = CommonDialog1.FileTitle();
    view_.contentsChanged();
}

Outcome CustomFilterModel::FileSave_Click() {
    // Asked before the file dialog, so that the user is not sent to choose a file for nothing.
    if (const std::string refusal = refusalOfTexts(); !refusal.empty()) {
        view_.dialogMessage(refusal);
        return Outcome::failed(refusal, refusal);
    }
    if (!chooseFilterFile(FileDialogBackend::Kind::Save)) return Outcome::cancelled();
    showFileTitle();
    const WriteResult written = filterfile::saveFile(CommonDialog1.FileName, texts());
    if (!written.written()) {
        const std::string message = written.messageFor(CommonDialog1.FileName);
        view_.dialogMessage(message);
        return Outcome::failed(written.withoutName(), message);
    }
    return Outcome::done();
}

Outcome CustomFilterModel::FileLoad_Click() {
    lastLoadError_ = 0;
    if (!chooseFilterFile(FileDialogBackend::Kind::Open)) return Outcome::cancelled();
    const filterfile::LoadResult loaded = filterfile::loadFile(CommonDialog1.FileName, readStreams);
    lastLoadError_ = loaded.error;
    using Status = filterfile::LoadResult::Status;
    // A file that is no filter file leaves the dialog as it was, its caption included.
    if (loaded.status != Status::NotFilterFile) {
        showFileTitle();
        apply(loaded.fields);
    }
    if (loaded.status == Status::Complete) return Outcome::done();
    view_.dialogMessage(loaded.message);
    // Loaded all the same: the reason stays beside the message, as a warning.
    if (loaded.status == Status::Short) return {Outcome::Kind::Done, loaded.reason, loaded.message};
    if (loaded.status == Status::NotFilterFile)
        return Outcome::refused(loaded.reason, loaded.message);
    return Outcome::failed(loaded.reason, loaded.message);
}

// The fields read, as far as they go: the size as soon as field 1 is there, the divisor and the
// bias once both are, and the weights one by one.
void CustomFilterModel::apply(const std::vector<std::string>& fields) {
    if (!fields.empty()) {
        if (numbers::textToNumber(fields[0]) == 3.0) {
            chooseOption1();
        } else {
            chooseOption2();
        }
    }
    if (fields.size() >= kFirstWeightField) {
        Text2 = fields[1];
        Text3 = fields[2];
    }
    for (std::size_t field = kFirstWeightField; field < fields.size(); ++field)
        Text1[field - kFirstWeightField] = fields[field];
    view_.contentsChanged();
}

}  // namespace imageproc
