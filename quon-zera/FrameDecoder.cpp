#include "quon-zera/FrameDecoder.h"

#include <algorithm>

namespace quon {
namespace {

std::uint32_t read_length(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

}  // namespace

void FrameDecoder::take_header(const std::uint8_t* header, DecodedFrames& result) {
    const std::uint32_t length = read_length(header + 1);
    if (length > max_payload_) {
        refused_ = FrameTooLong{header[0], length, max_payload_};
        return;
    }
    frame_.kind = header[0];
    frame_.payload.clear();
    frame_.payload.reserve(length);
    wanted_ = length;
    if (length == 0) {
        result.frames.push_back(std::move(frame_));
        frame_ = HolderFrame{};
        return;
    }
    in_payload_ = true;
}

DecodedFrames FrameDecoder::feed(std::span<const std::uint8_t> chunk) {
    DecodedFrames result;
    // A connection whose next frame was already refused gets nowhere: keep nothing more from it.
    if (refused_) {
        result.too_long = refused_;
        return result;
    }
    // The common case of a large frame: the whole chunk belongs to the payload in progress.
    if (in_payload_ && chunk.size() < wanted_ - frame_.payload.size()) {
        frame_.payload.insert(frame_.payload.end(), chunk.begin(), chunk.end());
        return result;
    }
    // As many frames as the last call gave, so that the list is allocated once in the common case.
    result.frames.reserve(last_count_);
    std::size_t pos = 0;
    while (pos < chunk.size()) {
        const std::size_t left = chunk.size() - pos;
        if (!in_payload_ && head_size_ == 0 && left >= kFrameHeaderSize) {
            // A frame wholly inside the chunk goes out in one allocation and one copy.
            const std::uint8_t* header = chunk.data() + pos;
            const std::uint32_t length = read_length(header + 1);
            if (length <= max_payload_ && length <= left - kFrameHeaderSize) {
                const std::uint8_t* payload = header + kFrameHeaderSize;
                result.frames.push_back(HolderFrame{header[0], {payload, payload + length}});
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
            take_header(header, result);
            if (refused_) {
                refused_bytes_.assign(header, header + kFrameHeaderSize);
                refused_bytes_.insert(refused_bytes_.end(), chunk.begin() + static_cast<std::ptrdiff_t>(pos),
                                      chunk.end());
                result.too_long = refused_;
                return result;
            }
            continue;
        }
        const std::size_t take = std::min<std::size_t>(wanted_ - frame_.payload.size(), left);
        frame_.payload.insert(frame_.payload.end(), chunk.begin() + static_cast<std::ptrdiff_t>(pos),
                              chunk.begin() + static_cast<std::ptrdiff_t>(pos + take));
        pos += take;
        if (frame_.payload.size() == wanted_) {
            result.frames.push_back(std::move(frame_));
            frame_ = HolderFrame{};
            in_payload_ = false;
        }
    }
    last_count_ = result.frames.size();
    return result;
}

std::size_t FrameDecoder::held() const {
    if (refused_) return refused_bytes_.size();
    return head_size_ + (in_payload_ ? kFrameHeaderSize + std::size_t{wanted_} : 0);
}

std::vector<std::uint8_t> FrameDecoder::pending() const {
    if (refused_) return refused_bytes_;
    if (!in_payload_) return {head_.begin(), head_.begin() + static_cast<std::ptrdiff_t>(head_size_)};
    const auto header = encode_frame_header(frame_.kind, wanted_);
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), frame_.payload.begin(), frame_.payload.end());
    return out;
}

}  // namespace quon
