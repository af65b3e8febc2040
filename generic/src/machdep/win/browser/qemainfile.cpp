// qemainfile.cpp: the menu's dialogs, the saved world and picture, and the
// About box.
#include "qemainfile.h"

#include "bmpwrite.h"
#include "camera.h"
#include "frontend.h"
#include "instance.h"
#include "message.h"
#include "msgtable.h"
#include "qeinit.h"
#include "qelocal.h"
#include "qemain.h"
#include "qemainpanel.h"
#include "qewfdlg.h"
#include "qeplugin.h"
#include "rfframe.h"
#include "rwraster.h"
#include "rwtexture.h"
#include "urlhash.h"
#include "windialog.h"
#include "winversion.h"
#include "world.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

enum {
    // Counts the closing zero, so a name has at most 259 characters.
    NAME_SIZE = 260,   // a file name the dialogs take
    COPY_BLOCK = 4096, // bytes a step of the world's copy
    ABOUT_WIDTH = 52,  // the About box's first line
};

// The middle part of these keys names the language and code page in hexadecimal: 0409 is US
// English, 04E4 is 1252. A record without that block yields empty values.
const char *const productKey = "\\StringFileInfo\\040904E4\\ProductName";
const char *const versionKey = "\\StringFileInfo\\040904E4\\ProductVersion";
const char *const copyrightKey = "\\StringFileInfo\\040904E4\\LegalCopyright";
const char *const jpegNotice =
    "This software is based in part on the work of the Independent JPEG Group.";

// The Save As Image name, kept between uses.
std::string imageName;

// Callers append the file name directly and add no separator. The buffer starts empty, so a call
// that writes nothing gives "".
std::string snapshotFolder() {
    char folder[NAME_SIZE] = "";
    qeMFgetTzDirName(8, folder, sizeof folder);
    return folder;
}

// A value of the version record, at most limit characters; "" when missing.
std::string versionValue(const std::vector<char> &record, const char *key, size_t limit) {
    void *value = nullptr;
    unsigned length = 0;
    if (record.empty() || !VerQueryValueA(record.data(), key, &value, &length) || !value) return "";
    // The value points into record, so the text is copied out, ending at its zero byte or at
    // limit, whichever comes first.
    return std::string(static_cast<const char *>(value), strnlen(static_cast<const char *>(value), limit));
}

// Falls back to the general frame window when there is no instance or it has no frame yet, so
// dialogs still get an owner from there.
QeHwnd frameOf(QeInstance *inst) {
    return inst && inst->frame ? inst->frame->window : qeGetFrameHwnd();
}

bool fileOk(std::FILE *f) {
    return f && !std::ferror(f);
}

} // namespace

std::string qeMainUrlLastPart(const char *url) {
    if (!url) return "";
    size_t start = 0;
    for (size_t i = 0; url[i]; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c >= 0x80) {
            // In Shift-JIS the second byte may equal '\' or '|': 0x83 0x5C is one character and
            // must not start a new part. The test of the next byte keeps a lone lead byte at the
            // end from carrying the loop past the closing zero.
            if (url[i + 1]) ++i; // a two-byte character: neither byte separates
            continue;
        }
        if (c == '/' || c == '\\' || c == ':' || c == '|') start = i + 1;
    }
    // "worlds/room.wrl" has its separator at index 6, so start is 7 and the result "room.wrl". A
    // URL ending in a separator gives "".
    return url + start;
}

std::string qeMainVrmlSaveName(const char *url) {
    return snapshotFolder() + qeMainUrlLastPart(url);
}

std::string qeMainImageSaveName(const char *url) {
    std::string name = qeMainUrlLastPart(url);
    // Only the last extension goes: "room.v2.wrl" becomes "room.v2". A dot in first place is kept,
    // so ".wrl" does not shrink to nothing.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return snapshotFolder() + (name.empty() ? "unknown" : name) + ".bmp";
}

int qeMainCopyWorldFile(const char *from, const char *to) {
    // Closes the source on every return; the deleter is not run for a null pointer.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(from ? std::fopen(from, "rb") : nullptr,
                                                       std::fclose);
    // The target is opened only once the source is open, because "wb" empties an existing file and
    // a missing source must not cost the user the old one.
    std::FILE *out = in && to ? std::fopen(to, "wb") : nullptr;
    if (!out) {
        qeGFmessageBox(__LINE__, __FILE__, 1, 62, to ? to : "");
        return -1;
    }
    char block[COPY_BLOCK];
    bool ok = true;
    // fread answers 0 both at the end and on an error, so the loop alone cannot tell them apart;
    // the ferror tests after it do.
    for (size_t n; ok && (n = std::fread(block, 1, sizeof block, in.get())) > 0;)
        ok = std::fwrite(block, 1, n, out) == n;
    ok = ok && fileOk(in.get()) && fileOk(out);
    // A full disk may show only when the last block is flushed.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) qeGFmessageBox(__LINE__, __FILE__, 1, 63, to);
    return ok ? 0 : -1;
}

std::string qeMainAboutText(const char *file) {
    unsigned long handle = 0;
    const unsigned long size = GetFileVersionInfoSizeA(file, &handle);
    std::vector<char> record(size);
    // Without a version record each value is "", and the text keeps its three lines with only the
    // notice filled.
    if (size == 0 || !GetFileVersionInfoA(file, handle, size, record.data())) record.clear();
    std::string line = versionValue(record, productKey, 50) + " " + versionValue(record, versionKey, 50);
    if (line.size() < ABOUT_WIDTH) {
        // The odd blank goes to the right: a line of 21 characters leaves 31, 15 before and 16
        // after. A line of 52 or more is left as it is.
        const size_t left = (ABOUT_WIDTH - line.size()) / 2;
        line = std::string(left, ' ') + line + std::string(ABOUT_WIDTH - line.size() - left, ' ');
    }
    return line + "\n" + versionValue(record, copyrightKey, 100) + "\n" + jpegNotice;
}

void qeMainAboutBox() {
    // GetKeyState sets the top bit of its 16-bit answer while the key is down, which makes it
    // negative.
    if (GetKeyState(VK_SHIFT) < 0) {
        qeShowAboutMessage();
        return;
    }
    char module[NAME_SIZE] = "";
    qeMFgetModuleFileName(module, sizeof module);
    const std::string text = qeMainAboutText(module);
    qeMessageBox(frameOf(qeGetCurrentInstance()), text.c_str(), "About Vereze Rerudez", QE_MB_OK);
}

int qeMainWriteViewImage(QeInstance *inst, const char *path) {
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    QeObj *camera = world ? qeGetActiveCamera(world) : nullptr;
    int width = 0, height = 0;
    if (inst && inst->mainPanel && inst->mainPanel->view) {
        width = inst->mainPanel->view->head.width;
        height = inst->mainPanel->view->head.height;
    }
    // The picture takes the view's present size, so without a view, an active camera or a path
    // there is nothing to write.
    if (!camera || !path || width <= 0 || height <= 0) return -1;
    QeSFImage image{};
    if (qeRFtakeSnapshot(camera, &image, width, height) != 0) return -1;
    RwTexture *texture = qeRFgetSnapshotTexture(&image);
    RwRaster *raster = texture ? RwGetTextureRaster(texture) : nullptr;
    const uint32_t *pixels = raster ? RwGetRasterPixels(raster) : nullptr;
    int status = -1;
    if (pixels) {
        // Rows bottom up, each pixel blue, green, red.
        std::vector<uint8_t> rows(size_t(width) * size_t(height) * 3);
        uint8_t *at = rows.data();
        // A BMP with a positive height stores its bottom row first, so y runs downwards to 0.
        for (int y = height - 1; y >= 0; --y)
            for (int x = 0; x < width; ++x) {
                // The index takes the raster to be exactly width pixels wide, as the snapshot was
                // asked for. Bits 16 to 23 go out first: 0x00FF8040 is written as FF, 80, 40.
                const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
                *at++ = uint8_t(p >> 16);
                *at++ = uint8_t(p >> 8);
                *at++ = uint8_t(p);
            }
        QeBmpFileHeader file{};
        QeBmpInfoHeader info{};
        info.width = width;
        info.height = height;
        info.bitCount = 24;
        status = qeSetBMPHeader(&file, &info) == 0 ? qeWriteBMP(path, &file, &info, rows.data()) : -1;
    }
    // Reached whether or not the file was written, so a failure also releases the texture. It must
    // stay after the last read of pixels.
    qeRFdeleteImage(texture);
    return status;
}

namespace {

enum { URL_EDIT = 500, URL_HELP = 998, URL_LIMIT = QE_URL_SIZE - 1 };

const QeDlgItem openUrlItems[] = {
    {"edit", "", URL_EDIT, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 9, 278, 12},
    {"button", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 292, 7, 44, 14},
    {"button", "Cancel", IDCANCEL, WS_TABSTOP, 292, 24, 44, 14},
    {"button", "Help", URL_HELP, WS_TABSTOP | WS_DISABLED, 292, 41, 44, 14},
};
// The last number is the count of openUrlItems and must change with that table.
const QeDlgTemplate openUrlTemplate = {"OPENURL", "Open URL", 343, 62, openUrlItems, 4};

// What the dialog shows and what it was answered with.
struct UrlAnswer {
    // Borrowed from the instance, so it must stay valid while the dialog is open.
    const char *shown;          // the world's URL
    char url[QE_URL_SIZE];      // the URL typed
};

INT_PTR openUrlProc(HWND dlg, unsigned message, WPARAM wparam, LPARAM lparam) {
    // Null until WM_INITDIALOG has stored the pointer. Windows sends some messages, such as
    // WM_SETFONT, before that, so only the cases that come later may use answer.
    auto *answer = reinterpret_cast<UrlAnswer *>(GetWindowLongPtrA(dlg, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, GWLP_USERDATA, lparam);
        answer = reinterpret_cast<UrlAnswer *>(lparam);
        // What does not fit the URL's field is not taken at all.
        SendDlgItemMessageA(dlg, URL_EDIT, EM_LIMITTEXT, URL_LIMIT, 0);
        SetDlgItemTextA(dlg, URL_EDIT, answer->shown);
        return 1;
    case WM_COMMAND:
        // The low word is the control's id; the high word holds the notification code and is
        // masked off.
        if ((wparam & 0xFFFF) == IDOK) {
            GetDlgItemTextA(dlg, URL_EDIT, answer->url, sizeof answer->url);
            EndDialog(dlg, 1);
        } else if ((wparam & 0xFFFF) == IDCANCEL) {
            EndDialog(dlg, 0);
        }
        return 1;
    default:
        return 0;
    }
}

} // namespace

void qeMainRegisterDialogs() {
    qeWinRegisterDialog(&openUrlTemplate);
}

int qeMainOpenUrl(QeInstance *inst) {
    if (!inst) return -1;
    UrlAnswer answer{inst->worldUrl, ""};
    // "OPENURL" is found by name, so qeMainRegisterDialogs must have run before. The call returns
    // only when the dialog has closed, which keeps the local answer valid for openUrlProc.
    const INT_PTR result = DialogBoxParamA(nullptr, "OPENURL", static_cast<HWND>(frameOf(inst)),
                                           openUrlProc, reinterpret_cast<LPARAM>(&answer));
    if (result != 1) return result == 0 ? 0 : -1;
    // A place in the world ("#...") is no world to open.
    if (answer.url[0] && answer.url[0] != '#') {
        // Messages were handled while the dialog was open and may have made another instance
        // current.
        qeSelectInstance(inst);
        qeMainOpenAnchor(answer.url, nullptr);
    }
    return 1;
}

namespace {

// The save dialog over the frame, starting at name; the chosen path, "" when cancelled.
std::string askSaveName(QeInstance *inst, const std::string &name, const char *filter,
                        const char *extension) {
    char chosen[NAME_SIZE];
    // The buffer carries the proposal in and the chosen path out; a proposal longer than 259
    // characters is cut.
    std::snprintf(chosen, sizeof chosen, "%s", name.c_str());
    const int status = qeWFsaveFileDialog(static_cast<HWND>(frameOf(inst)), chosen, sizeof chosen,
                                          filter, extension);
    if (inst) qeSelectInstance(inst);
    return status == 0 ? chosen : "";
}

} // namespace

int qeMainOpenFile(QeInstance *inst) {
    char name[NAME_SIZE] = "";
    const int status = qeWFopenFileDialog(name, sizeof name, "VRML Files (*.wrl)", "wrl");
    if (inst) qeSelectInstance(inst);
    return status == 0 ? qePluginOpenLocalFile(name) : -1;
}

int qeMainSaveAsImage(QeInstance *inst) {
    // One name serves all instances. The world's URL supplies it only the first time; later uses
    // start from the name kept.
    if (imageName.empty())
        imageName = qeMainImageSaveName(inst && inst->currentWorld ? inst->currentWorld->url : nullptr);
    const std::string path = askSaveName(inst, imageName, "Bitmap Files (*.bmp)", "bmp");
    if (path.empty()) return -1;
    // Kept before the picture is written, so a failed write still proposes the same path next
    // time.
    imageName = path;
    return qeMainWriteViewImage(inst, path.c_str());
}

int qeMainSaveAsVrml(QeInstance *inst) {
    QeWorld *world = inst ? inst->currentWorld : nullptr;
    // The world is saved by copying its local file, so one without such a file answers -1 before
    // any dialog appears.
    const char *own = world && world->ownUrlHash ? qeGetLocalFilenameOfUrlHash(world->ownUrlHash) : nullptr;
    if (!world || !own) return -1;
    const std::string path = askSaveName(inst, qeMainVrmlSaveName(world->url), "VRML Files (*.wrl)", "wrl");
    return path.empty() ? -1 : qeMainCopyWorldFile(own, path.c_str());
}
