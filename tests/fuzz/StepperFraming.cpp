// The stepper link's framer and reply decoder on arbitrary bytes, read in
// arbitrary chunks with arbitrary gaps between them.
#include "FuzzSupport.h"
#include "core/Clock.h"
#include "core/Options.h"
#include "instrument/Stepper.h"
#include "instrument/StepperFramer.h"
#include "instrument/Steppingmotors.h"

#include <cstdint>
#include <cstdlib>

namespace {
// The same object as the global Options, kept so that each input can set its flags. The motors
// also last the whole run.
TOptions *options = nullptr;
TSteppingMotors *motors = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSetUp();
    Options = options = new TOptions();
    motors = new TSteppingMotors();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Time moves only by the gaps the input asks for, so the same bytes always replay with the
    // same timing.
    TVirtualClockScope clock;
    if (size < 1)
        return 0;
    options->HasFluorescence = data[0] & 8;
    options->HasAbsorbance = data[0] & 1;
    options->HasInterference = data[0] & 2;
    options->HasSchlieren = data[0] & 4;
    TStepperFramer framer;
    size_t i = 1;
    // Two control bytes precede each read: 45 and 20 advance the clock by 45 % 40 = 5 and ask for
    // 1 + 20 % 16 = 5 bytes.
    while (i + 1 < size) {
        clock.Clock.Advance(data[i] % 40);
        const size_t n = std::min<size_t>(size - i - 2 + 1, 1 + data[i + 1] % 16);
        i += 2;
        for (const TStepperReply &reply : framer.Feed(reinterpret_cast<const char *>(data + i), qsizetype(std::min(n, size - i))))
            motors->HandleReply(reply.data());
        // A full reply may not stay behind in the framer.
        if (framer.Pending() < 0 || framer.Pending() >= TStepperFramer::ReplySize)
            std::abort();
        i += std::min(n, size - i);
    }
    for (Stepper *axis : motors->Units) {
        const int32_t counts = baStepper::ToMicrosteps(axis->GetPosition());
        (void)counts;
    }
    return 0;
}
