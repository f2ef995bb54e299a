#include "platform/CommonDialog.h"

#include <filesystem>
#include <string_view>

namespace imageproc {

void CommonDialog::setAction(int action) {
    if (action == 1) show(FileDialogBackend::Kind::Open);
    if (action == 2) show(FileDialogBackend::Kind::Save);
}

void CommonDialog::show(FileDialogBackend::Kind kind) {
    const std::string chosen = backend_->choose(*this, kind);
    cancelled_ = chosen.empty();
    if (cancelled_) return;
    takeChoice(chosen);
}

void CommonDialog::takeChoice(const std::string& path) {
    cancelled_ = false;
    FileName = path;
    fileTitle_ = std::filesystem::path(path).filename().string();
}

std::string CommonDialog::defaultSuffix() const {
    std::string_view ext = DefaultExt;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!ext.empty() && blank(ext.front()))
        ext.remove_prefix(1);
    while (!ext.empty() && blank(ext.back()))
        ext.remove_suffix(1);
    if (ext.starts_with('*')) ext.remove_prefix(1);
    if (ext.starts_with('.')) ext.remove_prefix(1);
    if (ext.find_first_of("*?") != std::string_view::npos) return {};
    std::string suffix(ext);
    for (char& c : suffix) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return suffix;
}

}  // namespace imageproc
