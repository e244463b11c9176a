#include "quon-zera/FrameDecoder.h"

#include <algorithm>
#include <cstring>

namespace quon {
namespace {

std::uint32_t read_length(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

}  // namespace

void FrameDecoder::take_header(const std::uint8_t* header) {
    const std::uint32_t length = read_length(header + 1);
    if (length > max_payload_) {
        refused_ = FrameTooLong{header[0], length, max_payload_};
        return;
    }
    if (length == 0) {
        views_.push_back(FrameView{header[0], {}});
        return;
    }
    kind_ = header[0];
    // Left uninitialised: every byte is written once, as it arrives.
    payload_.reset(new std::uint8_t[length]);
    wanted_ = length;
    filled_ = 0;
    in_payload_ = true;
}

DecodedFrames FrameDecoder::feed_frames(std::span<const std::uint8_t> chunk) {
    // What the last call handed out is no longer borrowed. The list keeps its room; a payload
    // assembled from pieces is freed, as a caller keeping it would have done.
    views_.clear();
    assembled_.reset();
    // A connection whose next frame was already refused gets nowhere: keep nothing more from it.
    if (refused_) return {{}, refused_};
    std::size_t pos = 0;
    while (pos < chunk.size()) {
        const std::size_t left = chunk.size() - pos;
        if (!in_payload_ && head_size_ == 0 && left >= kFrameHeaderSize) {
            // A frame wholly inside the chunk goes out as a view of it, with nothing copied.
            const std::uint8_t* header = chunk.data() + pos;
            const std::uint32_t length = read_length(header + 1);
            if (length <= max_payload_ && length <= left - kFrameHeaderSize) {
                views_.push_back(FrameView{header[0], {header + kFrameHeaderSize, length}});
                pos += kFrameHeaderSize + length;
                continue;
            }
        }
        if (!in_payload_) {
            const std::uint8_t* header = chunk.data() + pos;
            if (head_size_ == 0 && left >= kFrameHeaderSize) {
                pos += kFrameHeaderSize;
            } else {
                const std::size_t take = std::min(kFrameHeaderSize - head_size_, left);
                std::copy_n(chunk.data() + pos, take, head_.begin() + static_cast<std::ptrdiff_t>(head_size_));
                head_size_ += take;
                pos += take;
                if (head_size_ < kFrameHeaderSize) break;
                head_size_ = 0;
                header = head_.data();
            }
            take_header(header);
            if (refused_) {
                refused_bytes_.assign(header, header + kFrameHeaderSize);
                refused_bytes_.insert(refused_bytes_.end(), chunk.begin() + static_cast<std::ptrdiff_t>(pos),
                                      chunk.end());
                return {views_, refused_};
            }
            continue;
        }
        const std::size_t take = std::min<std::size_t>(wanted_ - filled_, left);
        std::memcpy(payload_.get() + filled_, chunk.data() + pos, take);
        filled_ += static_cast<std::uint32_t>(take);
        pos += take;
        if (filled_ == wanted_) {
            // Only the frame in progress when the call began can complete here: every later one
            // either lies whole in the chunk or is still unfinished when the chunk ends.
            assembled_ = std::move(payload_);
            views_.push_back(FrameView{kind_, {assembled_.get(), wanted_}});
            in_payload_ = false;
        }
    }
    return {views_, std::nullopt};
}

std::size_t FrameDecoder::held() const {
    if (refused_) return refused_bytes_.size();
    return head_size_ + (in_payload_ ? kFrameHeaderSize + std::size_t{wanted_} : 0);
}

std::vector<std::uint8_t> FrameDecoder::pending() const {
    if (refused_) return refused_bytes_;
    if (!in_payload_) return {head_.begin(), head_.begin() + static_cast<std::ptrdiff_t>(head_size_)};
    const auto header = encode_frame_header(kind_, wanted_);
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), payload_.get(), payload_.get() + filled_);
    return out;
}

}  // namespace quon
