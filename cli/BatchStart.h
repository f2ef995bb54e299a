#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

#include "cli/Arguments.h"
#include "cli/FileIdentity.h"
#include "platform/Descriptor.h"

namespace imageproc::cli {

// What a batch opens and makes before its first picture, in this order: the list of inputs (one
// that cannot be opened leaves nothing made), the picture on standard input, the output folder.
struct BatchStart {
    OpenedFile list;                           // the list's own file, when it is not standard input
    int listFd = -1;                           // the list's descriptor, or -1 without a list
    std::optional<FileIdentity> listIdentity;  // which no output may write over
    std::string standardInput;                 // the path that holds the picture of a "-" input
    int status = 0;  // not 0: the batch ends at once with it, its line said
};

BatchStart startBatch(const Arguments& arguments, std::ostream& messages);

// How many of total inputs (when known) fall to this process's shard.
std::optional<std::size_t> shardTotal(const Arguments& arguments, std::optional<std::size_t> total);

// How the lines name the input list.
std::string listNameOf(const Arguments& arguments);

}  // namespace imageproc::cli
