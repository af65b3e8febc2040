// Tests of custom action buttons: the image URLs of the pressed and disabled
// states, the conversion of definition items (gestures, images, failures),
// the lists made of panels, and the images each kind of button shows.
#include "qecustbtn.h"

#include "frontend_fake.h"
#include "qeactpanel.h"
#include "qelocal.h"
#include "qewtframe.h"
#include "qewtimgbtn.h"
#include "urlhash.h"
#include "urlworld_fake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A ".bmp" of w x h pixels of one colour (blue, green, red bytes).
std::string solidBmp(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
    // A BMP row is padded to a multiple of 4 bytes: at w = 30 the pixels take 90 bytes and the row
    // 92.
    const int row = (w * 3 + 3) / 4 * 4;
    std::string s = "BM";
    // Both writers put the low byte first, the order in which BMP header fields are stored.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s += char(v >> (8 * i) & 0xFF);
    };
    auto put16 = [&](int v) {
        s += char(v & 0xFF);
        s += char(v >> 8 & 0xFF);
    };
    // The file size: 14 bytes of file header, 40 of info header, then the rows. A 30 x 30 image
    // gives 54 + 92 * 30 = 2814.
    put32(54 + row * h);
    put32(0);
    put32(54);
    put32(40);
    put32(uint32_t(w));
    put32(uint32_t(h));
    put16(1);
    put16(24);
    // Six zero fields (24 bytes) complete the 40-byte info header; the first of them, the
    // compression, marks the pixels as uncompressed.
    for (int i = 0; i < 6; ++i)
        put32(0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            s += {char(b), char(g), char(r)};
        s += std::string(size_t(row - w * 3), '\0');
    }
    return s;
}

TEST(IconUrls, TheDigitGoesBeforeTheLastDotOrAtTheEnd) {
    // The last '.' counts even inside a directory name, so "pics/ver.2/hand" is split at "ver". A
    // '.' at the very start does not count, so ".gif" gets its digit at the end.
    const struct {
        const char *url, *pushed, *disabled;
    } cases[] = {
        {"img/wave.gif", "img/wave1.gif", "img/wave2.gif"},
        {"pics/ver.2/hand", "pics/ver1.2/hand", "pics/ver2.2/hand"},
        {"hand", "hand1", "hand2"},
        {".gif", ".gif1", ".gif2"},
        {"", "1", "2"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(qeUFiconUrl(c.url, '1'), c.pushed) << c.url;
        EXPECT_EQ(qeUFiconUrl(c.url, '2'), c.disabled) << c.url;
    }
    // However long the URL, the icon's is whole.
    const std::string longUrl = std::string(5000, 'a') + ".bmp";
    // 5004 characters go in and 5005 must come out; a fixed buffer that cut the URL would fail
    // here.
    EXPECT_EQ(qeUFiconUrl(longUrl.c_str(), '1'), std::string(5000, 'a') + "1.bmp");
}

// Member order matters: the world takes the front end by reference and the window needs the
// display, so each is declared after what it uses. The vectors hold what the helpers make until
// TearDown, so a test deletes just its button records and lists.
struct CustomButtons : ::testing::Test {
    FakeFrontEnd fe;
    FakeWorld w{fe, "http://host/world.wrl"};
    FakeFetcher fetch{::testing::TempDir()};
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND browser = qeWinCreateTopLevel(display, nullptr, "", 200, 100, nullptr);
    QeWTFrame *frame = nullptr;
    std::vector<QeCustomActionPanel *> panels;
    std::vector<QeWTImageButton *> buttons;

    void SetUp() override {
        ASSERT_EQ(qeUFinitWT(), 0);
        frame = qeUFnewChildFrameWT(nullptr, browser, 200, 100, nullptr);
    }
    // Image buttons go before the frame they were made on, the frame before the toolkit is ended,
    // and the display last.
    void TearDown() override {
        for (QeWTImageButton *b : buttons)
            qeUFdeleteComponentWT(&b->head);
        for (QeCustomActionPanel *p : panels)
            qeGFdeleteQeCustomActionPanel(p);
        qeUFdeleteComponentWT(&frame->head);
        qeUFtermWT();
        qeWinCloseDisplay(display);
    }
    // Parsed against the world's own URL cache. The panel stays the fixture's; a failed parse
    // returns null and is not recorded.
    QeCustomActionPanel *panel(const char *text) {
        int counter = 1;
        QeCustomActionPanel *p =
            qeGFparseQeCustomActionPanel(text, w.world.ownUrlHash, "test", &counter);
        if (p) panels.push_back(p);
        return p;
    }
    // The first item of a new panel, which keeps owning it, so the pointer holds until TearDown.
    // The text must yield at least one item.
    QeCustomActionPanelItem *item(const char *text) {
        QeCustomActionPanel *p = panel(text);
        return p ? static_cast<QeCustomActionPanelItem *>(p->items->data) : nullptr;
    }
    // The button's image set, as sizes and a pixel of each state.
    struct Shown {
        int width, height; // of the normal bitmap
        uint32_t pixel[3]; // at (20, 20) of each state's bitmap
    };
    // The mask drops the top byte, so a real pixel can never equal the 0xFFFFFFFF given for a
    // point outside the bitmap.
    static uint32_t pixelOf(HBITMAP b, int x, int y) {
        int w = 0, h = 0;
        qeWinBitmapSize(b, &w, &h);
        return x < w && y < h ? qeWinBitmapBits(b)[size_t(y) * w + x] & 0xFFFFFF : 0xFFFFFFFF;
    }
    // Each call makes a new image button and points the record at it. An earlier one stays in the
    // vector, since deleting the record does not free its image button.
    QeWTImageButton *imagesOf(QeCustomActionButton *b) {
        b->button = qeUFnewImageButtonWT(&frame->head, 40, 42, nullptr);
        buttons.push_back(b->button);
        qeUFsetActionButtonImagesWT(b);
        return b->button;
    }
    static Shown shown(const QeWTImageButton *button) {
        Shown s{};
        const QeWTImageSet &set = button->sets[0];
        qeWinBitmapSize(set.normal, &s.width, &s.height);
        HBITMAP states[] = {set.normal, set.pressed, set.disabled};
        for (int i = 0; i < 3; ++i)
            s.pixel[i] = pixelOf(states[i], 20, 20);
        return s;
    }
};

TEST_F(CustomButtons, AGestureHasNoIconsAndShowsItsNamedImages) {
    QeCustomActionButton *b = QeCustomActionPanelItem2QeCustomActionButton(
        item("Hello,zezezaroruv:Hello,ev,val,Local;"));
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "Hello");
    EXPECT_STREQ(b->eventName, "ev");
    EXPECT_STREQ(b->eventValue, "val");
    EXPECT_EQ(b->scope, QE_ACTION_LOCAL);
    EXPECT_EQ(b->pushedIcon, nullptr);
    EXPECT_EQ(b->disabledIcon, nullptr);
    QeWTImageButton *button = imagesOf(b);
    ASSERT_EQ(button->count, 1);
    // The expected bitmaps are loaded by name, one per state in the order normal, pressed,
    // disabled, and belong to the test, which deletes each after comparing.
    HBITMAP hello[] = {LoadBitmapA(nullptr, "HELLO1"), LoadBitmapA(nullptr, "HELLO2"),
                       LoadBitmapA(nullptr, "HELLO3")};
    const Shown s = shown(button);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.pixel[i], pixelOf(hello[i], 20, 20)) << "HELLO" << i + 1;
        DeleteObject(hello[i]);
    }
    EXPECT_EQ(button->stretch, 0);
    qeUFdeleteQeCustomActionButton(b);
}

TEST_F(CustomButtons, AnImageActionShowsItsFilesAndTheNameWhereOneIsMissing) {
    // The item's relative URL is fetched against the world's address, while its entries keep the
    // relative form. Nothing is served for wave1.bmp, so the pressed state has no file.
    fetch.served["http://host/img/wave.bmp"] = solidBmp(30, 30, 0, 0, 255);  // red
    fetch.served["http://host/img/wave2.bmp"] = solidBmp(30, 30, 255, 0, 0); // blue
    QeCustomActionButton *b =
        QeCustomActionPanelItem2QeCustomActionButton(item("Wave,img/wave.bmp,,,;"));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->pushedIcon, nullptr);
    EXPECT_STREQ(b->pushedIcon->url, "img/wave1.bmp");
    EXPECT_STREQ(b->disabledIcon->url, "img/wave2.bmp");
    const Shown s = shown(imagesOf(b));
    EXPECT_EQ(s.width, 30);
    // Red sits in the low byte of a pixel and blue in the high one, the reverse of solidBmp's
    // argument order.
    EXPECT_EQ(s.pixel[0], 0x0000FFu);
    EXPECT_EQ(s.pixel[2], 0xFF0000u);
    HBITMAP ground = LoadBitmapA(nullptr, "TEXT02");
    // Compared near the corner, where the ground shows clear of the name written over it.
    EXPECT_EQ(pixelOf(imagesOf(b)->sets[0].pressed, 1, 1), pixelOf(ground, 1, 1))
        << "no wave1.bmp: the name's pressed text image";
    DeleteObject(ground);
    qeUFdeleteQeCustomActionButton(b);
}

TEST_F(CustomButtons, AnActionWithoutImagesShowsItsNameInWhite) {
    QeCustomActionButton *b = QeCustomActionPanelItem2QeCustomActionButton(item("Dance,,,,;"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->action, nullptr);
    QeWTImageButton *button = imagesOf(b);
    ASSERT_EQ(button->count, 1);
    int white = 0;
    // The scan leaves out a 3-pixel edge of the 40 x 42 button. Points outside a smaller bitmap
    // read 0xFFFFFFFF and are not counted as white.
    for (int y = 3; y < 39; ++y)
        for (int x = 3; x < 37; ++x)
            white += pixelOf(button->sets[0].normal, x, y) == 0xFFFFFF;
    EXPECT_GT(white, 10) << "the name written on TEXT01";
    qeUFdeleteQeCustomActionButton(b);
}

TEST_F(CustomButtons, AnIconThatCannotBeMadeLeavesTheItemWithoutAButton) {
    // Parsed while the world is still current, so that the failure below comes from the conversion
    // and not from the parse.
    QeCustomActionPanelItem *wave = item("Wave,img/wave.gif,,,;");
    ASSERT_NE(wave, nullptr);
    fe.instance = nullptr; // no current world: no cache to make entries in
    EXPECT_EQ(QeCustomActionPanelItem2QeCustomActionButton(wave), nullptr);
    bool said = false;
    for (const std::string &l : fe.log)
        said |= l.find("QeCustomActionPanelItem2QeCustomActionButton: iconUrlPushed: "
                       "qeWwwLoadFile( ) failed.") != std::string::npos;
    EXPECT_TRUE(said);
    fe.instance = &w.instance;
}

TEST_F(CustomButtons, AListTakesTheItemsThatConvertOfTheFirstPanelWithAny) {
    QeCustomActionPanel *p = panel("A,,,,; B,zezezaroruv:Bye,,,;");
    ASSERT_NE(p, nullptr);
    QeCustomActionButtonList *list = qeUFcreateQeCustomActionButtonList(p);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    for (slist *c = list->buttons; c; c = c->next)
        names.push_back(static_cast<QeCustomActionButton *>(c->data)->name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    qeUFdeleteQeCustomActionButtonList(list);

    QeCustomActionPanelList all{};
    // The failing panel goes first, so a list starting with "A" proves the search went past it.
    QeCustomActionPanel *failing = panel("W,img/wave.gif,,,;");
    qeAppendSlist(&all.panels, failing);
    qeAppendSlist(&all.panels, p);
    fe.instance = nullptr; // the image's icons cannot be made; the others need none
    EXPECT_EQ(qeUFcreateQeCustomActionButtonList(failing), nullptr) << "no item converts";
    list = qeUFgetQeCustomActionButtonList(&all);
    // Restored before the assertion, which would leave the test early if it failed.
    fe.instance = &w.instance;
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(static_cast<QeCustomActionButton *>(list->buttons->data)->name, "A");
    qeUFdeleteQeCustomActionButtonList(list);
    // Frees the list's cells alone; the panels are still in the fixture's vector and go in
    // TearDown.
    qeFreeSlist(&all.panels, nullptr);
}

} // namespace
