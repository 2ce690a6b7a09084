/*
 * Turns an announced run of data bytes into a continuation that counts them down, hands on each
 * piece as it comes and finishes with one callback.
 */
#include "SessionContext.h"

namespace vprinter {
namespace {

class DataContinuation final : public Continuation {
public:
    DataContinuation(qint64 count, std::function<void(QByteArrayView)> piece, std::function<void()> done)
        : remaining_(count), piece_(std::move(piece)), done_(std::move(done))
    {
    }
    int Step(QByteArrayView in, SessionContext&) override
    {
        // Takes no more than is still owed, so bytes behind the data stay in the input for the
        // next command.
        const qsizetype take = static_cast<qsizetype>(std::min<qint64>(remaining_, in.size()));
        remaining_ -= take;
        if (piece_ && take > 0)
            piece_(in.first(take));
        if (remaining_ == 0)
            finish();
        return static_cast<int>(take);
    }
    bool Done() const override { return remaining_ == 0; }
    void finish()
    {
        if (done_) {
            // Moved out and cleared before the call, so the callback cannot run a second time.
            auto done = std::move(done_);
            done_ = nullptr;
            done();
        }
    }

private:
    qint64 remaining_;
    std::function<void(QByteArrayView)> piece_;
    std::function<void()> done_;
};

} // namespace

void SessionContext::ReceiveData(qint64 count, std::function<void(QByteArrayView)> piece,
                                 std::function<void()> done)
{
    // With nothing to come no continuation is made, and done runs before this returns.
    if (count <= 0) {
        if (done)
            done();
        return;
    }
    Continue(std::make_unique<DataContinuation>(count, std::move(piece), std::move(done)));
}

} // namespace vprinter
