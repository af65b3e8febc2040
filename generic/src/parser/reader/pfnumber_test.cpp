// Tests of the boolean and numeric field readers: a table of input texts with
// the value, status and message each gives, then the buffer's flush, event
// fields and declarations without values.
#include "pfnumber.h"
#include "pfread_fake.h"
#include "pfutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Numbers : ::testing::Test, FieldReading {};

struct NumberCase {
    const char *input;           // the text after the field name
    int type;                    // the field's type code
    int status;                  // the reader's status
    int message;                 // numbered message written, 0 none
    bool handedOn;               // whether a value reached the node
    std::vector<double> numbers; // the value, elements one after another
    const char *rest;            // the next token left for the reader loop
};

TEST_F(Numbers, ValuesStatusesAndMessages) {
    const NumberCase cases[] = {
        // MF values: one element without brackets, or a list.
        {"1.5 2.5", qeGEmfFloat, 0, 0, true, {1.5}, "2.5"},
        {"[ ]", qeGEmfFloat, 0, 0, true, {}, ""},
        {", 7", qeGEmfFloat, 0, 0, true, {}, "7"},
        {"[ 1 [ 2 ]", qeGEmfFloat, -1, 219, false, {}, "2"},
        {"[ 1 2", qeGEmfFloat, -1, 218, false, {}, ""},
        {"[ 1 } ]", qeGEmfFloat, -1, 219, false, {}, "}"},
        {"[ 1, 2, 0x10 ]", qeGEmfInt32, 0, 0, true, {1, 2, 16}, ""},
        {"[ 1 2.5 ]", qeGEmfInt32, -1, 219, false, {}, "2.5"},
        {"[ 1 , 0 , 0 , 0 1 0 ]", qeGEmfVec3f, 0, 0, true, {1, 0, 0, 0, 1, 0}, ""},
        {"[ 1 0 ]", qeGEmfVec3f, -1, 222, false, {}, "]"},
        {"[ .5 1 0.25 ]", qeGEmfColor, 0, 0, true, {0.5, 1, 0.25}, ""},
        {"1 2 3 4", qeGEmfVec2f, 0, 0, true, {1, 2}, "3"},
        // Element by element.
        {"[ 1 FALSE ]", qeGEmfBool, 0, 0, true, {1, 0}, ""},
        {"[ TRUE x ]", qeGEmfBool, -1, 0, false, {}, "]"},
        {"[ TRUE } ]", qeGEmfBool, -1, 219, false, {}, "}"},
        {"[ 0 1 0 , 1 0 0 1.57 ]", qeGEmfRotation, 0, 0, true, {0, 1, 0, 0, 1, 0, 0, 1.57}, ""},
        {"[ 0 1 ]", qeGEmfRotation, 0, 0, true, {}, ""},
        {"0 1 0 1.57 2", qeGEmfRotation, 0, 0, true, {0, 1, 0, 1.57}, "2"},
        {"[ 0 1 0 1 }", qeGEmfRotation, -1, 219, false, {}, "}"},
        {"[ 1 x 2 ]", qeGEmfTime, 0, 0, true, {1, 2}, ""},
        {"x 3 4", qeGEmfTime, 0, 0, true, {3}, "4"},
        {"} 3", qeGEmfTime, -1, 219, false, {}, "}"},
        {"[ 1 2", qeGEmfTime, -1, 0, false, {}, ""},
        // Single values.
        {"TRUE", qeGEsfBool, 0, 0, true, {1}, ""},
        {"1", qeGEsfBool, -1, 219, false, {}, "1"},
        {"0x1F", qeGEsfInt32, 0, 0, true, {31}, ""},
        {"1.5", qeGEsfInt32, -1, 219, false, {}, "1.5"},
        {", 2.5e1", qeGEsfFloat, 0, 0, true, {25}, ""},
        {"1e3", qeGEsfTime, 0, 0, true, {1000}, ""},
        {"", qeGEsfFloat, -1, 218, false, {}, ""},
        {"0 1 , 0 1.5 ,", qeGEsfRotation, 0, 0, true, {0, 1, 0, 1.5}, ","},
        {"1 2", qeGEsfVec3f, -1, 218, false, {}, ""},
        {"1 }", qeGEsfVec2f, -1, 222, false, {}, "}"},
        {"[ 1 0 0 ]", qeGEsfColor, -1, 222, false, {}, "["},
    };
    for (const NumberCase &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(read(c.input, c.type), c.status);
        EXPECT_EQ(messages.numbers(), c.message ? std::vector<int>{c.message} : std::vector<int>{})
            << (c.message ? "" : "no numbered message expected");
        ASSERT_EQ(classes.sets.size(), c.handedOn ? 1u : 0u);
        if (c.handedOn) {
            ASSERT_EQ(classes.last().numbers.size(), c.numbers.size());
            for (size_t i = 0; i < c.numbers.size(); ++i)
                EXPECT_NEAR(classes.last().numbers[i], c.numbers[i], 1e-6);
        }
        EXPECT_EQ(rest(), c.rest);
    }
}

TEST_F(Numbers, MessagesNameTheFieldAndTheElementType) {
    EXPECT_EQ(read("[ 1 0 ]", qeGEmfVec3f), -1);
    EXPECT_EQ(messages.last(222), "222 line=1 node=Cone field=height type=SFVec3f");
    EXPECT_EQ(read("\n\n[ 1 [", qeGEmfFloat), -1);
    EXPECT_EQ(messages.last(219), "219 line=3 node=Cone field=height");
    EXPECT_EQ(read("0 0 x", qeGEsfColor), -1);
    EXPECT_EQ(messages.last(222), "222 line=1 node=Cone field=height type=SFColor");
}

std::string numberList(int n) {
    std::string text = "[";
    for (int i = 0; i < n; ++i)
        text += " " + std::to_string(i);
    return text;
}

TEST_F(Numbers, ABufferOf900IsAppendedWhenFull) {
    EXPECT_EQ(read(numberList(901) + " ]", qeGEmfFloat), 0);
    ASSERT_EQ(classes.sets.size(), 1u);
    EXPECT_EQ(classes.last().count, 901);
    EXPECT_EQ(classes.last().numbers[899], 899);
    EXPECT_EQ(classes.last().numbers[900], 900);

    // The first allocation of the read is the append of a full buffer: with
    // 900 numbers read it fails before the name after them is seen.
    open(numberList(900) + " x ]");
    qeFailAllocationAfter(1);
    EXPECT_EQ(readOpen(qeGEmfFloat), -5);
    EXPECT_NE(fe.lastLog().find("allocMFFloat"), std::string::npos);
    EXPECT_NE(fe.lastLog().find("Can not allocate memory for QeMFFloat."), std::string::npos);
    open(numberList(899) + " x ]");
    qeFailAllocationAfter(1);
    EXPECT_EQ(readOpen(qeGEmfFloat), -1);
    EXPECT_EQ(messages.numbers(), std::vector<int>{219});
    EXPECT_TRUE(classes.sets.empty());
}

TEST_F(Numbers, LongListsKeepEveryElement) {
    std::string text = "[";
    for (int i = 0; i < 5000; ++i)
        text += " " + std::to_string(i) + " " + std::to_string(-i) + " 0.5,";
    EXPECT_EQ(read(text + " ]", qeGEmfVec3f), 0);
    const FakeSetField &s = classes.last();
    ASSERT_EQ(s.count, 5000);
    EXPECT_EQ(s.numbers[3 * 4321], 4321);
    EXPECT_EQ(s.numbers[3 * 4321 + 1], -4321);
    EXPECT_EQ(s.numbers[3 * 4999 + 2], 0.5);
}

// A list that grows past a megabyte with tens of megabytes of text still to
// come moves into room taken at once from that text: every element still
// arrives in its place, whatever the element's size, and what follows the
// list is read as before.
TEST_F(Numbers, ListsOfALargeFileKeepEveryElement) {
    struct Case {
        int type;       // the list's type code
        int components; // numbers an element
    };
    for (const Case c : {Case{qeGEmfInt32, 1}, Case{qeGEmfVec3f, 3}}) {
        constexpr int kNumbers = 300'000;
        std::string text = "[";
        for (int i = 0; i < kNumbers; ++i)
            text += (i % 7 == 0 ? " -" : " ") + std::to_string(i);
        // The file goes on long after the list.
        text += " ] 12\n#" + std::string(size_t(20) << 20, 'x') + "\n";
        open(text);
        ASSERT_EQ(readOpen(c.type), 0) << c.type;
        const FakeSetField &s = classes.last();
        ASSERT_EQ(s.count, kNumbers / c.components) << c.type;
        // Every one, across the step where the list moves into its reserved room.
        int wrong = 0;
        for (int i = 0; i < kNumbers && wrong < 5; ++i)
            if (s.numbers[size_t(i)] != (i % 7 == 0 ? -1 : 1) * i)
                ADD_FAILURE() << c.type << " number " << i, ++wrong;
        EXPECT_EQ(rest(), "12");
    }
}

// Number texts of every form a list may hold, and the separators between
// them: plain decimals of every length (the lists of large worlds), and the
// forms a plain scan must leave to the converter (exponents, long digit runs,
// values out of range, hexadecimal bit patterns) among comments and line ends.
struct NumberTexts {
    std::mt19937 random{41};
    std::string digits(int n) {
        std::string d;
        for (int i = 0; i < n; ++i)
            d += static_cast<char>('0' + random() % 10);
        return d;
    }
    std::string sign() {
        return std::string(random() % 3 == 0 ? "-" : random() % 9 == 0 ? "+" : "");
    }
    std::string real() {
        switch (random() % 8) {
        case 0:
            return sign() + digits(1 + random() % 12);
        case 1:
            return sign() + digits(1 + random() % 3) + "e" + sign() + digits(1 + random() % 2);
        case 2:
            return sign() + "." + digits(1 + random() % 10) + "E" + digits(1);
        case 3:
            return sign() + digits(18 + random() % 12) + "." + digits(random() % 12);
        case 4:
            return "0x" + digits(1 + random() % 6);
        default: {
            std::string r = sign() + digits(random() % 9) + "." + digits(random() % 13);
            return r.back() == '.' && r.size() < 3 ? r + "5" : r;
        }
        }
    }
    std::string integer() {
        switch (random() % 6) {
        case 0:
            return "0x" + digits(1 + random() % 8);
        case 1:
            return sign() + "000" + digits(1 + random() % 9);
        case 2:
            return random() % 2 ? "2147483647" : "-2147483648";
        default:
            return sign() + digits(1 + random() % 10);
        }
    }
    std::string separator() {
        const char *const kinds[] = {" ", " ", ", ", "\n", "\t", "\r\n", " # a comment\n", ","};
        return kinds[random() % 8];
    }
};

bool sameFloat(double read, float expected) {
    float f = static_cast<float>(read);
    return std::memcmp(&f, &expected, sizeof f) == 0;
}

TEST_F(Numbers, ListsGiveEveryNumberAsItsConverterDoes) {
    // Far longer than the scanner's buffer, so that numbers and elements are
    // cut at its end too.
    NumberTexts texts;
    std::string list = "[";
    std::vector<float> reals;
    while (reals.size() < 60000) {
        std::string text = texts.real();
        float value = 0;
        if (qePFatoiFloat(text.c_str(), &value) != 0 || std::isnan(value)) continue;
        list += texts.separator() + text;
        reals.push_back(value);
    }
    messages.clear();
    for (int type : {qeGEmfFloat, qeGEmfVec2f, qeGEmfVec3f}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(read(list + " ]", type), 0);
        ASSERT_EQ(classes.last().numbers.size(), reals.size());
        for (size_t i = 0; i < reals.size(); ++i)
            ASSERT_TRUE(sameFloat(classes.last().numbers[i], reals[i]))
                << i << ": " << classes.last().numbers[i] << " for " << reals[i];
    }

    list = "[";
    std::vector<int32_t> integers;
    while (integers.size() < 60000) {
        std::string text = texts.integer();
        int32_t value = 0;
        if (qePFatoiInt32(text.c_str(), &value) != 0) continue;
        list += texts.separator() + text;
        integers.push_back(value);
    }
    messages.clear();
    ASSERT_EQ(read(list + " ]", qeGEmfInt32), 0);
    ASSERT_EQ(classes.last().numbers.size(), integers.size());
    for (size_t i = 0; i < integers.size(); ++i)
        ASSERT_EQ(classes.last().numbers[i], integers[i]) << i;
}

TEST_F(Numbers, WhatEndsARunOfPlainNumbersKeepsItsLineAndMessage) {
    const struct {
        const char *input; // a list, plain numbers first
        int type;          // the field's type code
        int status;        // the reader's status
        const char *last;  // the last numbered message
        const char *rest;  // the next token left for the reader loop
    } cases[] = {
        {"[ 1 2\n3\n4.5 ]", qeGEmfInt32, -1, "219 line=3 node=Cone field=height", "4.5"},
        {"[ 1 2\n3\n2147483648 ]", qeGEmfInt32, -1, "127 text=2147483648", "]"},
        {"[ 1, -2,\n\n0x ]", qeGEmfInt32, -1, "219 line=3 node=Cone field=height", "0x"},
        {"[ 1 2\r\n# 3 4\n\n x ]", qeGEmfFloat, -1, "219 line=4 node=Cone field=height", "x"},
        {"[ 1 2 3\n4 5 ]", qeGEmfVec3f, -1, "222 line=1 node=Cone field=height type=SFVec3f", "]"},
        {"[ 1 2 3\n4 5 [ ]", qeGEmfColor, -1, "222 line=1 node=Cone field=height type=SFColor",
         "["},
        {"[ .5 1.\n-. ]", qeGEmfFloat, -1, "127 text=-.", "]"},
        {"[ 1 2\n1.2.3 ]", qeGEmfVec2f, -1, "219 line=2 node=Cone field=height", "1.2.3"},
        {"[ 0 1\n2 3 1e ]", qeGEmfVec2f, -1, "219 line=2 node=Cone field=height", "1e"},
        {"[ 1 2\n\n3 } ]", qeGEmfFloat, -1, "219 line=3 node=Cone field=height", "}"},
        {"[ 1 2\n\n3", qeGEmfFloat, -1, "218 end of input", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(read(c.input, c.type), c.status);
        int number = std::atoi(c.last);
        EXPECT_EQ(messages.last(number), c.last);
        EXPECT_TRUE(classes.sets.empty());
        EXPECT_EQ(rest(), c.rest);
    }
}

TEST_F(Numbers, ValuesForEventsAreDropped) {
    // A token that is no value ends an event's value quietly, and stays.
    messages.setVerbose(true);
    EXPECT_EQ(read("IS foo", qeGEsfFloat, qePEkindEventIn), 0);
    EXPECT_TRUE(classes.sets.empty());
    EXPECT_EQ(messages.last(227), "227 line=1 node=Cone field=height kind=eventIn");
    EXPECT_EQ(rest(), "IS");
    EXPECT_EQ(read("[ 1 2 3 IS", qeGEmfVec3f, qePEkindEventOut), 0);
    EXPECT_EQ(messages.last(227), "227 line=1 node=Cone field=height kind=eventOut");
    EXPECT_EQ(rest(), "IS");
    EXPECT_EQ(read("0 x", qeGEsfVec3f, qePEkindEventIn), 0);
    EXPECT_EQ(rest(), "x");
    EXPECT_TRUE(classes.sets.empty());

    // A value given to a built-in event is read and dropped with 226.
    EXPECT_EQ(read("[ 1 2 3 ]", qeGEmfFloat, qePEkindEventIn), 0);
    EXPECT_EQ(messages.last(226), "226 line=1 node=Cone field=height kind=eventIn");
    EXPECT_TRUE(classes.sets.empty());
    EXPECT_EQ(rest(), "");
}

TEST_F(Numbers, DeclarationsWithoutValuesReadNothing) {
    node.type = qeGEvrmlEXTERNPROTO;
    node.kind = qePEnodeEXTERNPROTO;
    const int types[] = {qeGEsfColor, qeGEsfFloat, qeGEmfVec3f,
                         qeGEmfBool,  qeGEmfTime,  qeGEmfRotation};
    for (int type : types) {
        SCOPED_TRACE(type);
        EXPECT_EQ(read("field SFFloat next 1", type, qePEkindField, qeGEfieldUserDefined, "c"), 0);
        ASSERT_EQ(classes.sets.size(), 1u);
        for (double n : classes.last().numbers)
            EXPECT_EQ(n, 0);
        EXPECT_EQ(classes.last().count, 0);
        EXPECT_EQ(rest(), "field");
    }
    read("", qeGEsfColor);
    EXPECT_EQ(classes.last().numbers, (std::vector<double>{0, 0, 0}));
}

TEST_F(Numbers, FieldsDeclarationsAreReadAndDropped) {
    EXPECT_EQ(read("[ 1 2 3 ] next", qeGEmfFloat, qePEkindField10, qeGEfieldFields, "x"), 0);
    EXPECT_EQ(read("[ 0 1 0 1 ] next", qeGEmfRotation, qePEkindField10, qeGEfieldFields, "x"), 0);
    EXPECT_TRUE(classes.sets.empty());
    EXPECT_EQ(rest(), "next");
}

} // namespace
