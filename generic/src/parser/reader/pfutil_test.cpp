// Tests of the number converters, the name helpers and the context checks.
#include "frontend_fake.h"
#include "pflex.h"
#include "pflex_fake.h"
#include "pfmessage_fake.h"
#include "pfnodelist.h"
#include "pfutil.h"
#include "qealloc.h"
#include "qeflags.h"
#include "vrml.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the reader's helpers by calling them directly, with fixed cases, generated decimals and
// parse nodes built by hand. The fixture's FakeMessages records the numbered messages, so a test
// can compare a call's status, the value it leaves behind and the message it raises. Flags are
// reset before a test starts, and its allocation failure setting is cleared afterwards. The float
// shortcut is held against std::from_chars as the reference.
struct ReaderHelpers : ::testing::Test {
    FakeFrontEnd fe;
    // Built from fe, so fe must stay declared above it: members are initialised in declaration
    // order.
    FakeMessages messages{fe};
    void SetUp() override { qeResetFlags(); }
    // TextHelpers arms an allocation failure; clearing it here, which also happens after a failed
    // ASSERT, keeps it out of the next test.
    void TearDown() override { qeFailAllocationAfter(0); }
};

struct IntCase {
    const char *text; // the text
    int status;       // 0, or -1 with message 127
    // 64 bits wide so that one table type holds both INT32_MIN and 4294967295.
    int64_t value;    // the value given
};

TEST_F(ReaderHelpers, Int32Conversion) {
    // "0x" has only two characters, so it is read as the decimal 0 with a trailing x, while "-0x"
    // has three, counts as hexadecimal without digits and is refused.
    const IntCase cases[] = {
        {"0x1F", 0, 31},        {"-0x10", 0, -16},
        {"12", 0, 12},          {"x", -1, 0},
        {"0xFFFFFFFF", 0, -1},  {"0x80000000", 0, INT32_MIN},
        {"0x100000000", -1, 0}, {"2147483647", 0, INT32_MAX},
        {"2147483648", -1, 0},  {"-2147483648", 0, INT32_MIN},
        {"-2147483649", -1, 0}, {"99999999999999999999", -1, 0},
        {"+7", 0, 7},           {" 42", 0, 42},
        {"12abc", 0, 12},       {"0x", 0, 0},
        {"-0x", -1, 0},         {"0xg", -1, 0},
        {"0x1Fg", 0, 31},       {"", -1, 0},
        {"-", -1, 0},
    };
    for (const IntCase &c : cases) {
        messages.clear();
        // Starts away from 0, so the check shows that a refusal really writes 0.
        int32_t value = 12345;
        EXPECT_EQ(qePFatoiInt32(c.text, &value), c.status) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(messages.count(127), c.status ? 1 : 0) << c.text;
    }
    // Depends on "-" being the last row of the table, since the messages are cleared at the start
    // of each turn.
    EXPECT_EQ(messages.last(127), "127 text=-");
}

TEST_F(ReaderHelpers, ULongConversion) {
    // Negative input wraps: -0x10 is 2^32 - 16, or 0xFFFFFFF0. A value past the range, such as
    // 4294967296, is refused and not wrapped to 0.
    const IntCase cases[] = {
        {"4294967295", 0, 4294967295},
        {"4294967296", -1, 0},
        {"-1", 0, 4294967295},
        {"0xFF0000", 0, 0xFF0000},
        {"-0x10", 0, 0xFFFFFFF0},
        {"16777215", 0, 16777215},
        {"abc", -1, 0},
    };
    for (const IntCase &c : cases) {
        uint32_t value = 12345;
        EXPECT_EQ(qePFatoiULong(c.text, &value), c.status) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST_F(ReaderHelpers, FloatAndTimeConversion) {
    const float inf = std::numeric_limits<float>::infinity();
    // Overflow and underflow are successes here: 1e39 exceeds the largest float, about 3.4e38, and
    // gives infinity with status 0, and 1e-60 gives zero with status 0.
    const struct {
        const char *text;
        int status;
        float value;
    } floats[] = {
        // -0x40800000 is 0xBF800000 modulo 2^32: the pattern of -1.0.
        {"0x3F800000", 0, 1.0f}, {"-0x40800000", 0, -1.0f}, {"1.5", 0, 1.5f},
        {"-2.5e2", 0, -250.0f},  {".5", 0, 0.5f},           {"+3", 0, 3.0f},
        {"1e39", 0, inf},        {"-1e39", 0, -inf},        {"1e-60", 0, 0.0f},
        {"abc", -1, 0.0f},       {".", -1, 0.0f},           {"+-1", -1, 0.0f},
        {"2.5xyz", 0, 2.5f},     {"0xZZ", -1, 0.0f},
    };
    for (const auto &c : floats) {
        float value = 9.0f;
        EXPECT_EQ(qePFatoiFloat(c.text, &value), c.status) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    double t = 5;
    EXPECT_EQ(qePFatoiTime("1.25", &t), 0);
    EXPECT_EQ(t, 1.25);
    EXPECT_EQ(qePFatoiTime("1e400", &t), 0);
    EXPECT_TRUE(std::isinf(t));
    EXPECT_EQ(qePFatoiTime("0x3FF00000", &t), 0);
    // Compared as two halves in memory order, because which end of the double the first 32 bits
    // form depends on the machine's byte order.
    uint32_t halves[2];
    std::memcpy(halves, &t, sizeof halves);
    EXPECT_EQ(halves[0], 0x3FF00000u);
    EXPECT_EQ(halves[1], 0u);
    EXPECT_EQ(qePFatoiTime("later", &t), -1);
    EXPECT_EQ(t, 0.0);
}

// The decimal texts of x rounded to 0 to 8 fraction digits, with their last
// digit one lower and one higher too.
std::vector<std::string> decimalsNear(double x) {
    std::vector<std::string> texts;
    for (int k = 0; k <= 8; ++k) {
        // Ample room: the midpoints passed in stay below about 2^33, so a text has at most ten
        // digits, a point and eight more digits.
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", k, x);
        texts.push_back(text);
        for (int step : {-1, 1}) {
            std::string t = text;
            // The step is done on the text, so no rounding enters. Going up, trailing nines turn
            // to zeros until a digit can take the carry: "1.99" becomes "2.00". Going down, "2.00"
            // becomes "1.99".
            const char carry = step > 0 ? '9' : '0';
            size_t i = t.size();
            for (; i > 0 && (t[i - 1] == carry || t[i - 1] == '.'); --i)
                if (t[i - 1] != '.') t[i - 1] = step > 0 ? '0' : '9';
            // The text would need another digit or a minus sign, so this neighbour is dropped.
            if (i == 0) continue; // all nines up, or all zeros down
            t[i - 1] = static_cast<char>(t[i - 1] + step);
            texts.push_back(t);
        }
    }
    return texts;
}

// 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218, and must go to the even
// 16777216; adding 0.00000001 must tip it to 16777218. 9007199254740991 is 2^53 - 1, the largest
// digit value the shortcut accepts.
TEST_F(ReaderHelpers, ShortDecimalsRoundAsTheirTextDoes) {
    // Decimals next to the midpoints between neighbouring floats, where a
    // second rounding would go wrong, at every scale a world's numbers take;
    // exact midpoints must round to the even neighbour.
    std::vector<std::string> texts = {
        "16777217",          "16777217.00000001", "16777216.99999999", "33554434",
        "33554434.00000001", "9007199254740991",  "0.00000001",        "0"};
    // The fixed seed gives the same cases on every run.
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) {
        float f = std::ldexp(static_cast<float>(random() % (1u << 24)) / float(1 << 24) + 1,
                             static_cast<int>(random() % 60) - 27);
        // Exact in double: the sum of two neighbouring floats needs only a few bits more than a
        // float's 24.
        double midpoint = (double(f) + double(std::nextafter(f, 2 * f))) / 2;
        for (const std::string &t : decimalsNear(midpoint))
            texts.push_back(t);
    }
    for (const std::string &text : texts) {
        // "1.25" gives digits 125 and fraction 2. The longest generated texts stay below 10^18, so
        // digits cannot overflow.
        uint64_t digits = 0;
        size_t fraction = 0, point = text.find('.');
        for (char c : text)
            if (c != '.') digits = digits * 10 + static_cast<uint64_t>(c - '0');
        if (point != std::string::npos) fraction = text.size() - point - 1;
        float expected = 0, value = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const bool short_ = digits < (uint64_t{1} << 53) && fraction <= 8;
        ASSERT_EQ(qePFshortDecimalFloat(digits, fraction, true, &value), short_) << text;
        // Past the limits only the refusal is checked; there is no value to compare.
        if (!short_) continue;
        ASSERT_EQ(-value, expected) << text;
        // -0.0 equals 0.0, so the comparison above would miss a lost sign for the text "0".
        ASSERT_TRUE(std::signbit(value)) << text;
    }
}

TEST_F(ReaderHelpers, TextHelpers) {
    char word[4];
    const char *rest = qePFgetToken(word, "BOLD | ITALIC", " \t", sizeof word);
    EXPECT_STREQ(word, "BOL"); // cut to the buffer, never past it
    // The whole word is consumed although only three letters fit, so the next call does not start
    // at the lost "D".
    EXPECT_STREQ(rest, "| ITALIC");
    rest = qePFgetToken(word, "end", " ", sizeof word);
    EXPECT_STREQ(word, "end");
    EXPECT_STREQ(rest, "");
    char *name = nullptr;
    ASSERT_EQ(qePFallocName(&name, "Box01 rest", 5), 0);
    EXPECT_STREQ(name, "Box01");
    qeFree(name);
    ASSERT_EQ(qePFstrdupDEF(&name, nullptr), 0);
    EXPECT_STREQ(name, "");
    // A null name still gives an allocated empty text, which the caller must free.
    qeFree(name);
    qeFailAllocationAfter(1);
    EXPECT_EQ(qePFstrdupDEF(&name, "A"), -5);
    EXPECT_EQ(fe.lastLog(), "qePFstrdupDEF: cannot allocate memory for DEF name.\nVrmlFile: ");
}

TEST_F(ReaderHelpers, SkipSpaceCountsLines) {
    ScanText file("a b");
    EXPECT_STREQ(qePFskipSpace(" \t\r\n\n x y"), "x y");
    const char *text;
    uint32_t length, line = 0;
    qePFyylex(&text, &length, &line);
    // The count starts at 1 and the two LFs bring it to 3; the CR adds nothing. The next token
    // read from the scan text reports it.
    EXPECT_EQ(line, 3u);
}

// A parse node made by hand.
VpNodeList node(int type, int dialect = qePEversion20) {
    // Value-initialised, so parent, defName and protoName are null: the node stands at the top
    // level without a name until a test sets them. The 9 is the line=9 in the expected messages.
    VpNodeList n{};
    n.type = type;
    n.dialect = dialect;
    n.line = 9;
    return n;
}

TEST_F(ReaderHelpers, JudgeTravNode) {
    VpNodeList material = node(qeGEvrmlMaterial);
    EXPECT_EQ(qePFjudgeTravNode(&material, "Appearance", "material"), 0);
    EXPECT_EQ(messages.last(210), "210 line=9 node=Material parent=Appearance field=material");
    char def[] = "Red";
    material.defName = def;
    messages.clear();
    EXPECT_EQ(qePFjudgeTravNode(&material, "Appearance", "material"), 0);
    EXPECT_TRUE(messages.numbers().empty()); // only a definition, to be used later

    VpNodeList appearance = node(qeGEvrmlAppearance);
    VpNodeList group = node(qeGEvrmlGroup);
    material.parent = &appearance;
    EXPECT_EQ(qePFjudgeTravNode(&material, "Appearance", "material"), 1);
    material.parent = &group;
    EXPECT_EQ(qePFjudgeTravNode(&material, "Appearance", "material"), 0);
    EXPECT_EQ(messages.last(210), "210 line=9 node=Material parent=Appearance field=material");
    char protoName[] = "MyGroup";
    // Type 0 with a protoName stands for a PROTO instance.
    VpNodeList instance = node(0);
    instance.protoName = protoName;
    material.parent = &instance;
    EXPECT_EQ(qePFjudgeTravNode(&material, "Appearance", "material"), 1);
    material.parent = qePFuncheckedParent();
    EXPECT_EQ(qePFjudgeTravNode(&material, "Appearance", "material"), 1);
    // Only the Group parent raised a message since the list was cleared.
    EXPECT_EQ(messages.count(210), 1);
}

TEST_F(ReaderHelpers, ValuesGivenToEvents) {
    char isActive[] = "isActive", setStart[] = "set_startTime", loop[] = "loop";
    VpFieldList eventOut{qePEkindEventOut, 0, qeGEsfBool, isActive, nullptr, 4, 0};
    VpFieldList eventIn{qePEkindEventIn, 0, qeGEsfTime, setStart, nullptr, 5, 0};
    VpFieldList exposed{qePEkindExposedField, 0, qeGEsfBool, loop, nullptr, 6, 0};
    VpNodeList timer = node(qeGEvrmlTimeSensor);
    EXPECT_EQ(qePFisEventInOut(&timer, &eventOut), -1);
    EXPECT_EQ(messages.last(226), "226 line=4 node=TimeSensor field=isActive kind=eventOut");
    EXPECT_EQ(qePFisEventInOut(&timer, &eventIn), -1);
    EXPECT_EQ(messages.last(226), "226 line=5 node=TimeSensor field=set_startTime kind=eventIn");
    EXPECT_EQ(qePFisEventInOut(&timer, &exposed), 0);

    char protoName[] = "Clock";
    VpNodeList instance = node(0);
    instance.protoName = protoName;
    // An instance is checked too, and the message names its PROTO, Clock, in place of a node type.
    EXPECT_EQ(qePFisEventInOut(&instance, &eventOut), -1);
    EXPECT_EQ(messages.last(226), "226 line=4 node=Clock field=isActive kind=eventOut");

    // Needed so that the final check sees only what the four nodes below raise.
    messages.clear();
    VpNodeList script = node(qeGEvrmlScript);
    VpNodeList proto = node(qeGEvrmlPROTO);
    proto.kind = qePEnodePROTO;
    VpNodeList viewpoint = node(qeGEvrmlDazu_Viewpoint);
    VpNodeList old = node(qeGEvrmlPerspectiveCamera, qePEversion10);
    for (VpNodeList *n : {&script, &proto, &viewpoint, &old})
        EXPECT_EQ(qePFisEventInOut(n, &eventOut), 0) << n->type;
    EXPECT_TRUE(messages.numbers().empty());
}

} // namespace
