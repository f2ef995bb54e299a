#include "CustomDialog.h"

#include "support/FilterFiles.h"

namespace imageproc {

std::vector<std::string> CustomDialog::eventsFrom(std::size_t n, const std::string& prefix) const {
    std::vector<std::string> found;
    for (std::size_t i = n; i < host.events.size(); ++i) {
        if (host.events[i].starts_with(prefix)) found.push_back(host.events[i]);
    }
    return found;
}

std::vector<std::string> CustomDialog::ringEvents(bool visible) {
    std::vector<std::string> events;
    for (int index : CustomFilterModel::outerRing())
        events.push_back("custom:box:" + std::to_string(index) + (visible ? ":1" : ":0"));
    return events;
}

std::string CustomDialog::filterFile(const std::vector<std::string>& fields,
                                     const std::string& name) {
    return testing::writeFilterFile(folder.file(name), fields);
}

Outcome CustomDialog::load(const std::string& path) {
    host.dialogAnswers.push_back(path);
    return dialog().FileLoad_Click();
}

Outcome CustomDialog::save(const std::string& path) {
    host.dialogAnswers.push_back(path);
    return dialog().FileSave_Click();
}

}  // namespace imageproc
