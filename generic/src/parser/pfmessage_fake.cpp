// pfmessage_fake.cpp: the recording message source.
#include "pfmessage_fake.h"

#include "message.h"
#include "pfmessage.h"

#include <algorithm>
#include <map>

namespace {

// Backs the numbered-message functions with a small table of test texts and records what passes
// through. Constructing the object registers three plain functions as the message source; they
// reach it through this pointer, so one fake can record at a time. Each formatting adds to two
// parallel lists, which the queries search afterwards.
FakeMessages *active = nullptr;

// Test texts of the numbers the reader's modules use.
const std::map<int, const char *> kTexts = {
    {108, "108 line=%lu name=%s"},
    {109, "109 line=%lu%s"},
    {127, "127 text=%s"},
    {210, "210 line=%lu node=%s parent=%s field=%s"},
    {226, "226 line=%lu node=%s field=%s kind=%s"},
    {229, "229 line=%lu draft=%s"},
    {230, "230 line=%lu draft=%s"},
    {231, "231%s"},
};

std::string fakeFormat(int n, va_list ap) {
    auto it = kTexts.find(n);
    // A number outside the table leaves ap unread: 5 gives "unknown 5".
    std::string text =
        it == kTexts.end() ? "unknown " + std::to_string(n) : qeFormatV(it->second, ap);
    active->numbers.push_back(n);
    active->texts.push_back(text);
    return text;
}
int fakeVerbose() {
    return active->verbose;
}
void fakeShow(const char *text) {
    active->shown3D.emplace_back(text);
}

} // namespace

FakeMessages::FakeMessages() {
    active = this;
    QePFmessageSource source{fakeFormat, fakeVerbose, fakeShow};
    qePFsetMessageSource(&source);
}

FakeMessages::~FakeMessages() {
    // Unregister first: the callbacks dereference active without a check.
    qePFsetMessageSource(nullptr);
    active = nullptr;
}

void FakeMessages::clear() {
    numbers.clear();
    texts.clear();
    shown3D.clear();
}

int FakeMessages::count(int n) const {
    return static_cast<int>(std::count(numbers.begin(), numbers.end(), n));
}

std::string FakeMessages::last(int n) const {
    // Searches from the newest entry; the test precedes the decrement, so the unsigned index stops
    // at 0.
    for (size_t i = numbers.size(); i-- > 0;)
        if (numbers[i] == n) return texts[i];
    return "";
}
