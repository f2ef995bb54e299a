// The JPEG decoder's error manager. libjpeg leaves through error_exit, which must not return:
// it jumps back to the decoder's jump point. Every warning comes to emitMessage, the one place
// that decides what is accepted, and every end of a scan or a restart interval to the check
// in front of the marker reader.

#include <cstring>
#include <string>
#include <utility>

#include "platform/picture/JpegDecoding.h"
#include "platform/picture/Refusals.h"

namespace imageproc::codecs::jpeg {

namespace {

ErrorManager& errorsOf(j_common_ptr info) {
    return *reinterpret_cast<ErrorManager*>(info->err);
}

[[noreturn]] void stopDecoding(j_common_ptr info, Stop stop) {
    ErrorManager& errors = errorsOf(info);
    errors.stop = stop;
    errors.code = info->err->msg_code;
    (*info->err->format_message)(info, errors.message);
    std::longjmp(errors.jump, 1);
}

[[noreturn]] void stopAt(j_decompress_ptr info, Stop stop) {
    ErrorManager& errors = errorsOf(reinterpret_cast<j_common_ptr>(info));
    errors.stop = stop;
    std::longjmp(errors.jump, 1);
}

Decoding& decodingOf(j_decompress_ptr info) {
    return *reinterpret_cast<Decoding*>(info);
}

// Warnings after which the pixels are still the file's own.
bool harmless(int code) {
    switch (code) {
        // Bytes between the end of a segment and the next marker; where the segment is a scan's
        // coded data, readMarkers and readRestartMarker have refused them first.
        case JWRN_EXTRANEOUS_DATA:
        case JWRN_JFIF_MAJOR:   // a JFIF version from the future
        case JWRN_ADOBE_XFORM:  // an unknown transform code, read as YCC as always
        case JWRN_BOGUS_ICC:    // a colour profile, which is not applied
            return true;
        default:
            return false;
    }
}

extern "C" {

void errorExit(j_common_ptr info) {
    stopDecoding(info, Stop::Error);
}

void emitMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    if (harmless(info->err->msg_code)) {
        ++info->err->num_warnings;
        return;
    }
    stopDecoding(info, Stop::Warning);
}

void outputMessage(j_common_ptr) {}

void watchScans(j_common_ptr info) {
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
        ErrorManager& errors = errorsOf(info);
        errors.stop = Stop::TooManyScans;
        std::longjmp(errors.jump, 1);
    }
}

// After a scan: the entropy decoder stops reading at the marker that ends the scan's data, or
// where its last block ends, where the marker must then follow. unread_marker is the marker it
// ran into; no scan has been read while the header is.
int readMarkers(j_decompress_ptr info) {
    Decoding& d = decodingOf(info);
    if (info->input_scan_number > 0 && info->unread_marker == 0 && !markerNext(d))
        stopAt(info, Stop::BytesAfterScan);
    return d.markers.readMarkers(info);
}

// Before a restart marker the entropy decoder has counted the whole bytes its bit buffer still
// held as discarded: an interval's data ends within its last byte, so any at all went unread.
boolean readRestartMarker(j_decompress_ptr info) {
    Decoding& d = decodingOf(info);
    if (info->marker->discarded_bytes != 0 || (info->unread_marker == 0 && !markerNext(d)))
        stopAt(info, Stop::BytesBeforeRestart);
    return d.markers.readRestartMarker(info);
}

}  // extern "C"

}  // namespace

void watchScanEnds(Decoding& d) {
    d.markers.readMarkers = d.info.marker->read_markers;
    d.markers.readRestartMarker = d.info.marker->read_restart_marker;
    d.info.marker->read_markers = readMarkers;
    d.info.marker->read_restart_marker = readRestartMarker;
}

void watchDecoding(Decoding& d) {
    d.info.err = jpeg_std_error(&d.errors.library);
    d.errors.library.error_exit = errorExit;
    d.errors.library.emit_message = emitMessage;
    d.errors.library.output_message = outputMessage;
    d.progress.progress_monitor = watchScans;
}

DecodeResult refusal(const Decoding& d, long memoryLimit) {
    const ErrorManager& errors = d.errors;
    const std::string message = errors.message;
    const auto failed = [](std::string reason) { return DecodeResult::failed(std::move(reason)); };
    if (d.source.readError != 0) return failed(std::strerror(d.source.readError));
    switch (errors.stop) {
        case Stop::TooManyScans:
            return failed("The picture file has too many JPEG scans to decode: more than " +
                          std::to_string(kMaxScans));
        case Stop::Colours:
            return failed(refusal::unsupported(
                "JPEG with " + std::to_string(d.info.num_components) + " colour components"));
        case Stop::BytesAfterScan:
            return failed(refusal::damagedData("JPEG", "goes on after a scan's last block"));
        case Stop::BytesBeforeRestart:
            return failed(
                refusal::damagedData("JPEG", "goes on after a restart interval's last block"));
        case Stop::Warning:
            switch (errors.code) {
                case JWRN_JPEG_EOF:
                    return failed(refusal::cutOff("JPEG"));
                case JWRN_HIT_MARKER:
                    return failed(refusal::damagedData("JPEG", "ends before the picture is whole"));
                case JWRN_HUFF_BAD_CODE:
                    return failed(refusal::damagedData("JPEG", "has a bad Huffman code"));
                case JWRN_ARITH_BAD_CODE:
                    return failed(refusal::damagedData("JPEG", "has a bad arithmetic code"));
                case JWRN_MUST_RESYNC:
                    return failed(
                        refusal::damagedData("JPEG", "has a restart marker out of place"));
                case JWRN_BOGUS_PROGRESSION:
                    return failed(
                        refusal::damaged("JPEG", "scans refine coefficients out of order"));
                default:
                    return failed(refusal::inCodecWords("JPEG", message));
            }
        case Stop::Error:
        case Stop::None:
            break;
    }
    switch (errors.code) {
        case JERR_OUT_OF_MEMORY:
            return outOfMemory();
        case JERR_NO_BACKING_STORE:
            return failed(refusal::tooLarge("its JPEG data needs more than " +
                                            std::to_string(memoryLimit / (1024 * 1024)) +
                                            " MB to decode"));
        case JERR_INPUT_EMPTY:
        case JERR_INPUT_EOF:
            return failed(refusal::cutOff("JPEG"));
        case JERR_NO_IMAGE:
            return failed(refusal::noPicture("JPEG", "has no frame"));
        case JERR_BAD_PRECISION:
        case JERR_NOT_COMPILED:
        case JERR_SOF_UNSUPPORTED:
        case JERR_IMAGE_TOO_BIG:
            return failed(refusal::unsupported("a kind of JPEG (" + message + ")"));
        default:
            return failed(refusal::inCodecWords("JPEG", message));
    }
}

}  // namespace imageproc::codecs::jpeg
