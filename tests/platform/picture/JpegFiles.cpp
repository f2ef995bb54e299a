#include "JpegFiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "LibjpegWarnings.h"
#include "support/PictureFiles.h"

// clang-format off
extern "C" {
#include <jpeglib.h>
}
// clang-format on

namespace imageproc::testing {

namespace {

struct Failure {
    jpeg_error_mgr library;
    std::jmp_buf jump;
};

extern "C" void failed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1);
}

int componentsOf(JpegColours colours) {
    switch (colours) {
        case JpegColours::Grayscale:
            return 1;
        case JpegColours::TwoComponents:
            return 2;
        case JpegColours::Cmyk:
        case JpegColours::Ycck:
            return 4;
        default:
            return 3;
    }
}

std::vector<unsigned char> samples(const QImage& picture, JpegColours colours) {
    const int n = componentsOf(colours);
    std::vector<unsigned char> out;
    out.reserve(static_cast<std::size_t>(picture.width()) * picture.height() * n);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            if (n == 1) {
                out.push_back(static_cast<unsigned char>(qGreen(c)));
            } else if (n == 2) {
                out.push_back(static_cast<unsigned char>(qRed(c)));
                out.push_back(static_cast<unsigned char>(qBlue(c)));
            } else {
                out.push_back(static_cast<unsigned char>(qRed(c)));
                out.push_back(static_cast<unsigned char>(qGreen(c)));
                out.push_back(static_cast<unsigned char>(qBlue(c)));
                if (n == 4) out.push_back(static_cast<unsigned char>(128 + (x * 5 + y * 3) % 128));
            }
        }
    }
    return out;
}

// Runs the compression; false when libjpeg refused. Holds nothing with a destructor.
bool compress(jpeg_compress_struct& info, Failure& failure, const JpegOptions& o,
              const unsigned char* pixels, int width, int height, jpeg_scan_info* scans,
              unsigned char** data, unsigned long* size) {
    if (setjmp(failure.jump)) return false;
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, data, size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = componentsOf(o.colours);
    switch (o.colours) {
        case JpegColours::Grayscale:
            info.in_color_space = JCS_GRAYSCALE;
            break;
        case JpegColours::Cmyk:
        case JpegColours::Ycck:
            info.in_color_space = JCS_CMYK;
            break;
        case JpegColours::TwoComponents:
            info.in_color_space = JCS_UNKNOWN;
            break;
        default:
            info.in_color_space = JCS_RGB;
    }
    jpeg_set_defaults(&info);
    if (o.colours == JpegColours::Rgb) jpeg_set_colorspace(&info, JCS_RGB);
    if (o.colours == JpegColours::Ycck) jpeg_set_colorspace(&info, JCS_YCCK);
    jpeg_set_quality(&info, o.quality, TRUE);
    if (info.num_components >= 3 &&
        (o.colours == JpegColours::YCbCr || o.colours == JpegColours::Ycck)) {
        info.comp_info[0].h_samp_factor = o.lumaH;
        info.comp_info[0].v_samp_factor = o.lumaV;
        if (o.colours == JpegColours::Ycck) {
            info.comp_info[3].h_samp_factor = o.lumaH;
            info.comp_info[3].v_samp_factor = o.lumaV;
        }
    }
    if (o.progressive) jpeg_simple_progression(&info);
    if (scans != nullptr) {
        info.scan_info = scans;
        info.num_scans = static_cast<int>(o.scans.size());
    }
    info.arith_code = o.arithmetic ? TRUE : FALSE;
    info.restart_in_rows = o.restartRows;
    info.restart_interval = static_cast<unsigned>(o.restartBlocks);
    jpeg_start_compress(&info, TRUE);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * info.input_components;
    while (info.next_scanline < info.image_height) {
        auto row = const_cast<JSAMPROW>(pixels + rowBytes * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

}  // namespace

std::string libjpegFile(const QImage& picture, const JpegOptions& options) {
    const std::vector<unsigned char> pixels = samples(picture, options.colours);
    std::vector<jpeg_scan_info> scans;
    for (const JpegScan& s : options.scans) {
        jpeg_scan_info scan{};
        scan.comps_in_scan = static_cast<int>(s.components.size());
        for (std::size_t i = 0; i < s.components.size(); ++i)
            scan.component_index[i] = s.components[i];
        scan.Ss = s.Ss;
        scan.Se = s.Se;
        scan.Ah = s.Ah;
        scan.Al = s.Al;
        scans.push_back(scan);
    }
    jpeg_compress_struct info{};
    Failure failure{};
    info.err = jpeg_std_error(&failure.library);
    failure.library.error_exit = failed;
    unsigned char* data = nullptr;
    unsigned long size = 0;
    const bool done =
        compress(info, failure, options, pixels.data(), picture.width(), picture.height(),
                 scans.empty() ? nullptr : scans.data(), &data, &size);
    jpeg_destroy_compress(&info);
    std::string bytes = done ? std::string(reinterpret_cast<const char*>(data), size) : "";
    std::free(data);
    if (!done) throw std::runtime_error("libjpeg refused the options");
    return bytes;
}

std::vector<JpegScan> thousandsOfScans() {
    constexpr int kTopBit = 10;
    std::vector<JpegScan> scans{{{0, 1, 2}, 0, 0, 0, kTopBit}};
    for (int c = 0; c < 3; ++c) {
        for (int k = 1; k < 64; ++k)
            scans.push_back({{c}, k, k, 0, kTopBit});
    }
    for (int bit = kTopBit; bit > 0; --bit) {
        scans.push_back({{0, 1, 2}, 0, 0, bit, bit - 1});
        for (int c = 0; c < 3; ++c) {
            for (int k = 1; k < 64; ++k)
                scans.push_back({{c}, k, k, bit, bit - 1});
        }
    }
    return scans;
}

std::string madeJpeg(int width, int height, const JpegOptions& options) {
    return libjpegFile(gradientPicture(width, height), options);
}

std::string qtJpeg(int width, int height, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    gradientPicture(width, height).save(&buffer, "jpg", quality);
    return bytes.toStdString();
}

std::string qtProgressive(int width, int height) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setProgressiveScanWrite(true);
    writer.setOptimizedWrite(true);
    writer.write(gradientPicture(width, height));
    return bytes.toStdString();
}

std::span<const std::uint8_t> bytesOf(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

ScanData scanData(const std::string& jpeg, int scan) {
    std::size_t sos = std::string::npos;
    for (int i = 0; i <= scan; ++i) {
        sos = jpeg.find("\xFF\xDA", sos == std::string::npos ? 0 : sos + 2);
        if (sos == std::string::npos) throw std::runtime_error("no such scan");
    }
    const std::size_t length =
        static_cast<std::size_t>(static_cast<unsigned char>(jpeg[sos + 2]) << 8) |
        static_cast<unsigned char>(jpeg[sos + 3]);
    const std::size_t begin = sos + 2 + length;
    std::size_t end = begin;
    for (;; ++end) {
        if (end + 1 >= jpeg.size()) throw std::runtime_error("a scan without an end");
        const auto next = static_cast<unsigned char>(jpeg[end + 1]);
        if (static_cast<unsigned char>(jpeg[end]) == 0xFF && next != 0 &&
            !(next >= 0xD0 && next <= 0xD7))
            break;
    }
    return {begin, end};
}

std::string withOnesInScan(std::string jpeg, int scan, double fraction) {
    const ScanData data = scanData(jpeg, scan);
    std::size_t at = data.begin + static_cast<std::size_t>(
                                      static_cast<double>(data.end - data.begin - 16) * fraction);
    // Never between a 0xFF and its stuffed zero.
    while (at > data.begin && static_cast<unsigned char>(jpeg[at - 1]) == 0xFF)
        --at;
    for (int i = 0; i < 16; i += 2)
        jpeg.replace(at + static_cast<std::size_t>(i), 2, "\xFF\x00", 2);
    return jpeg;
}

std::string flipped(std::string jpeg, std::size_t at, int bit) {
    jpeg[at] = static_cast<char>(static_cast<unsigned char>(jpeg[at]) ^ (1u << bit));
    return jpeg;
}

std::string firstFlipWarned(const std::string& jpeg, int scan, const std::string& words) {
    const ScanData data = scanData(jpeg, scan);
    for (std::size_t at = data.begin; at < data.end; ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string damaged = flipped(jpeg, at, bit);
            const std::vector<std::string> warnings = libjpegWarnings(damaged);
            if (warnings.size() == 1 && warnings[0].find(words) != std::string::npos)
                return damaged;
        }
    }
    return "";
}

}  // namespace imageproc::testing
