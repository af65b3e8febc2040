// pfmessage_fake.cpp: the test message table and message line.
#include "pfmessage_fake.h"

#include "msgtable.h"
#include "pref.h"
#include "registry.h"

#include <cstdlib>

namespace {

// Gives a test its message table, an empty preference store and a recording 3-D message line for
// as long as one FakeMessages lives. The constructor writes kTable into a temporary installation
// folder, loads it and installs record, which reaches the object through active; the destructor
// takes all of this back. Numbered messages land in the front end's log, and numbers, count and
// last find them there by the number each table text starts with, from index from on. Only one
// object may live at a time, since they would share active.
FakeMessages *active = nullptr;

// The numbers the reader's modules use, each text showing its arguments.
const char *const kTable = "102 \"102 line=%ld name=%s\"\n"
                           "103 \"103 line=%ld field=%s is=%s\"\n"
                           "104 \"104 line=%ld field=%s is=%s\"\n"
                           "105 \"105 line=%ld name=%s\"\n"
                           "106 \"106 line=%ld name=%s\"\n"
                           "108 \"108 line=%ld name=%s\"\n"
                           "109 \"109 line=%ld%s\"\n"
                           "112 \"112 line=%ld name=%s\"\n"
                           "113 \"113 line=%ld %s %s\"\n"
                           "114 \"114 line=%ld node=%s field=%s\"\n"
                           "115 \"115 line=%ld node=%s type=%s\"\n"
                           "121 \"121 line=%ld name=%s\"\n"
                           "127 \"127 text=%s\"\n"
                           "145 \"145 no line table\"\n"
                           "150 \"150 no lines\"\n"
                           "202 \"202 line=%ld node=%s field=%s\"\n"
                           "203 \"203 line=%ld name=%s\"\n"
                           "204 \"204 line=%ld name=%s\"\n"
                           "210 \"210 line=%ld node=%s parent=%s field=%s\"\n"
                           "224 \"224 line=%ld field=%s node=%s\"\n"
                           "218 \"218 end of input\"\n"
                           "219 \"219 line=%ld node=%s field=%s\"\n"
                           "220 \"220 line=%ld text=%s\"\n"
                           "221 \"221 line=%ld event=%s\"\n"
                           "222 \"222 line=%ld node=%s field=%s type=%s\"\n"
                           "225 \"225 line=%ld field=%s node=%s\"\n"
                           "226 \"226 line=%ld node=%s field=%s kind=%s\"\n"
                           "227 \"227 line=%ld node=%s field=%s kind=%s\"\n"
                           "228 \"228 line=%ld node=%s field=%s kind=%s\"\n"
                           "229 \"229 line=%ld draft=%s\"\n"
                           "230 \"230 line=%ld draft=%s\"\n"
                           "231 \"231 hint=%s\"\n"
                           "238 \"238 line=%ld name=%s\"\n"
                           "239 \"239 line=%ld %s %s\"\n"
                           "240 \"240 line=%ld\"\n"
                           "241 \"241 line=%ld name=%s\"\n";

// Is handed no object with the text, so it goes through active, which is set before the line is
// installed and cleared only after it is removed.
void record(const char *text, int) {
    active->shown3D.emplace_back(text);
}

// The number a log line of a numbered message starts with, -1 for another line.
int numberOf(const std::string &line) {
    char *end = nullptr;
    long n = std::strtol(line.c_str(), &end, 10);
    // Without digits strtol leaves end at the start, and the blank must follow at once: "108
    // line=7" gives 108, "f: no file 1" gives -1.
    return end != line.c_str() && *end == ' ' ? static_cast<int>(n) : -1;
}

} // namespace

FakeMessages::FakeMessages(const FakeFrontEnd &f)
    : fe(f), qeHome("QE_HOME", home.path.c_str()), lcAll("LC_ALL", nullptr),
      lcMessages("LC_MESSAGES", nullptr), lang("LANG", "en_US.UTF-8") {
    active = this;
    // QE_HOME names the folder since the member initializers; the file must be there before the
    // table is loaded.
    writeFile(home.file("lib/runtime/tzmsg.txt"), kTable);
    qeGFinitMessageTable();
    // The store moves into the temporary folder before the preferences are reset, so that the
    // user's own settings stay out of the test.
    qeRegSetStorePath(home.file("config/registry").c_str());
    qeResetPreferences();
    QeMessageLine line{record, nullptr};
    qeSetMessageLine(&line);
}

// The body runs before the members go, so the folder and QE_HOME still stand while the table is
// freed.
FakeMessages::~FakeMessages() {
    qeSetMessageLine(nullptr);
    qeResetPreferences();
    qeRegSetStorePath(nullptr);
    qeGFfreeMessageTable();
    active = nullptr;
}

void FakeMessages::setVerbose(bool on) {
    int32_t value = on ? 1 : 0;
    qeSetPreference(QE_PREF_VERBOSE, &value);
}

void FakeMessages::clear() {
    // The log belongs to the front end and stays whole; only the starting index moves to its end.
    from = fe.log.size();
    shown3D.clear();
}

std::vector<int> FakeMessages::numbers() const {
    std::vector<int> out;
    for (size_t i = from; i < fe.log.size(); ++i)
        if (int n = numberOf(fe.log[i]); n >= 0) out.push_back(n);
    return out;
}

int FakeMessages::count(int n) const {
    int c = 0;
    for (int m : numbers())
        c += m == n;
    return c;
}

std::string FakeMessages::last(int n) const {
    // Tests i before lowering it, so index from is still looked at and the unsigned i stops in
    // time: with from 2 and four lines it visits 3, then 2.
    for (size_t i = fe.log.size(); i-- > from;)
        if (numberOf(fe.log[i]) == n) return fe.log[i].substr(0, fe.log[i].find("\nVrmlFile: "));
    return "";
}
