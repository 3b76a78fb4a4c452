// Long texts made piece by piece, and the memory that holds large buffers.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace veltrane {

/// Asks the system to back a large buffer with huge pages where it offers
/// them, so that filling a buffer of many megabytes costs a few page faults
/// instead of one per 4 KB. Only advice: nothing changes where it is not
/// offered or the buffer is small.
void AdviseLargePages(const void* data, std::size_t bytes);

/// Gives the whole pages inside [data, data + bytes) back to the system:
/// their content is lost (they read as zeros when touched again). For a
/// buffer whose start has been read for the last time.
void ReleasePages(const void* data, std::size_t bytes);

/// Reserves room for n elements in a vector or string, advised as above.
template <class Container>
void ReserveLarge(Container& container, std::size_t n)
{
    container.reserve(n);
    AdviseLargePages(container.data(), container.capacity() * sizeof(*container.data()));
}

/// Where a long text goes while it is made: held whole in one string, or
/// handed to a consumer in pieces of about `piece` bytes, so that a text of
/// hundreds of megabytes (a full statistics report, a binarized table) never
/// stands in memory at once. A writer appends to text() and calls Step()
/// now and then (after a line, say); Finish() hands over the rest.
class TextOut {
public:
    /// The whole text is collected in whole.
    explicit TextOut(std::string& whole) : text_(whole) {}
    /// Pieces go to consumer as they fill; buffer holds the piece in hand.
    TextOut(std::string& buffer, std::function<void(std::string_view)> consumer, std::size_t piece = 1 << 20)
        : text_(buffer), consumer_(std::move(consumer)), piece_(piece)
    {
        text_.reserve(piece_ + piece_ / 4);
    }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    std::string& text() { return text_; }
    /// Whether the text goes out in pieces (so that text() holds only the last part).
    bool streaming() const { return static_cast<bool>(consumer_); }
    /// Hands over the piece in hand once it is full.
    void Step()
    {
        if (consumer_ && text_.size() >= piece_)
            Flush();
    }
    /// Hands over whatever is held (for a streaming text).
    void Finish()
    {
        if (consumer_ && !text_.empty())
            Flush();
    }

private:
    void Flush()
    {
        consumer_(text_);
        text_.clear();
    }

    std::string& text_;
    std::function<void(std::string_view)> consumer_;
    std::size_t piece_ = 0;
};

}  // namespace veltrane
