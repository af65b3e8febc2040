// modplayer.cpp: requests, ticks, rows, effects, seek and length of a song.
#include "modplayer.h"

#include "modplay.h"
#include "moddriver.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Plays a loaded MOD song by turning elapsed time into ticks and ticks into driver calls. Start,
// stop, seek, volume, pan and speed calls just record a request in the song; qeModAdvance applies
// what is pending and then hands the time to playFor. There oneTick either plays a row, which
// decodes each channel's cell and sets up its effect, or runs those effects for one tick inside
// the row. Channel state is kept up to date even while a seek is silent, so that seekTo can send
// the result to the driver afterwards. qeModBuildTables has to run before frequencies are
// computed.
enum {
    MIN_PERIOD = 30,
    MAX_PERIOD = 1020,
    MINUTE = 60000000,           // tick length x tempo
    FIRST_TEMPO = 125,
    FIRST_SPEED = 6,
    MAX_SPEED_TICKS = 32,        // Fxx up to this sets ticks per row, above it the tempo
    JUMP = 2000,                 // a row's position jump value: JUMP + order
    BREAK = 1000,                // a row's pattern break value: BREAK + row
    SECOND_UNITS = 24000000,     // one second in 1/24 microseconds
    CELL = 4,                    // bytes of a pattern cell
};

// F = 3,546,894.6 / 428 x 256: the Hz x 256 of period 428 at finetune 0.
constexpr double BASE_FREQUENCY = 3546894.6 / 428.0 * 256.0;
constexpr double TWO_PI = 6.283185307179586;
constexpr double UNITS_PER_US = 24.0; // time is counted in 1/24 microseconds

// Until qeModBuildTables has filled it the table holds zeros, and qeModFrequency then returns 0
// for every period.
double finetune[16]; // 2^(k/96) for the finetune nibble read as signed -8..7

// Channel pans after a reset, by channel number modulo 4.
const int resetPan[4] = {32, 96, 96, 32};

const QeModDriver &driver() {
    return qeModDriver();
}

int clampPeriod(int p) {
    return std::clamp(p, int(MIN_PERIOD), int(MAX_PERIOD));
}

int clampVolume(int v) {
    return std::clamp(v, 0, 64);
}

// The driver is told only about channels that play a sample, and nothing
// while a seek runs silently.
bool heard(const QeModSong *s, const QeModChannel &c) {
    return c.ready && !s->seeking;
}

// The range is tested before the descriptor is read. Sample 0 stands for a channel that has chosen
// none yet, and flags of 0 for a sample without playable data.
bool hasData(const QeModSong *s, int sample) {
    return sample >= 1 && sample <= s->samples && s->sample[sample].flags != 0;
}

// Any nonzero driver answer becomes the same code, so results can be joined with | and still be a
// valid status.
int status(int driverResult) {
    return driverResult != 0 ? static_cast<int>(QE_MOD_DEVICE) : 0;
}

// The volume is a parameter of its own so that tremolo can swing around c.volume without changing
// it. The scaled result is stored even when the driver is not called, because seekTo sends it
// later: volume 48 at global volume 64 gives 48 x 64 / 128 = 24.
int sendVolume(QeModSong *s, int ch, int volume) {
    QeModChannel &c = s->channel[ch];
    c.effectiveVolume = clampVolume(volume) * s->globalVolume / 128;
    return heard(s, c) ? status(driver().setVolume(s, ch, c.effectiveVolume)) : 0;
}

// The factor bends the frequency for this one call and leaves c.period alone, so the next call
// without a factor returns to the plain pitch.
int sendFrequency(QeModSong *s, int ch, double factor = 1.0) {
    QeModChannel &c = s->channel[ch];
    c.frequency = qeModFrequency(s, c, factor);
    return heard(s, c) ? status(driver().setFrequency(s, ch, c.frequency)) : 0;
}

int noteOn(QeModSong *s, int ch, int offset) {
    return heard(s, s->channel[ch]) ? status(driver().noteOn(s, ch, offset)) : 0;
}

int noteOff(QeModSong *s, int ch) {
    return heard(s, s->channel[ch]) ? status(driver().noteOff(s, ch)) : 0;
}

// Every channel noted off, whether the player thinks it sounds or not.
int silenceAll(QeModSong *s) {
    int st = 0;
    for (int ch = 0; ch < s->channels; ++ch)
        st |= status(driver().noteOff(s, ch));
    return st;
}

// Unlike the other senders this does not look at ready; callers set driverSample and ready first.
int selectSample(QeModSong *s, int ch) {
    QeModChannel &c = s->channel[ch];
    return s->seeking ? 0 : status(driver().selectSample(s, ch, c.driverSample));
}

// The pattern an order position plays, null where the entry names none.
const uint8_t *patternAt(const QeModSong *s, int pos) {
    // A position jump can set orderPos as high as 255, so the position is checked against the song
    // and the table before order is read.
    if (pos < 0 || pos >= s->songLength || pos >= QE_MOD_ORDERS) return nullptr;
    const int p = s->order[pos];
    return p < s->patterns ? s->pattern[p] : nullptr;
}

// ---- reset ----

void resetSong(QeModSong *s) {
    // Start, seek and reset all come through here, so global volume, pan and speed fall back to
    // 128, 64 and 100. Pending requests are not touched, which is why a pan set before the start
    // still takes effect after it. seeking is cleared too, so seekTo must set it after this call.
    s->rowsPerPattern = QE_MOD_ROWS;
    s->speed = FIRST_SPEED;
    s->tempo = FIRST_TEMPO;
    s->tickLength = MINUTE / FIRST_TEMPO;
    s->orderPos = s->row = s->tick = 0;
    s->phase = 1;
    s->rowPointer = patternAt(s, 0);
    s->accumulator = 0;
    s->globalPan = 64;
    s->globalVolume = 128;
    s->speedPercent = 100;
    s->seeking = 0;
}

int resetChannels(QeModSong *s) {
    int st = 0;
    for (int ch = 0; ch < s->channels; ++ch) {
        QeModChannel &c = s->channel[ch];
        c = QeModChannel{};
        c.pan = resetPan[ch % 4];
        if (!s->seeking)
            st |= status(driver().selectSample(s, ch, 0)) | status(driver().setPan(s, ch, c.pan)) |
                  status(driver().setVolume(s, ch, 0));
        // Set during a seek as well, since seekTo sends effectivePan once the silent part is over.
        c.effectivePan = c.pan;
    }
    return st;
}

// ---- one row ----

// What a cell asks of its channel, gathered before anything is sent.
struct Cell {
    int sample, period, effect, param; // as decoded
    bool stop;         // the cell's sample has no data
    bool sampleChange; // another sample becomes the channel's
    bool applyVolume;  // the volume is to be sent
    bool trigger;      // the note starts
    bool tickEffect;   // the effect runs on the ticks of the row
    int fineVolume;    // EAy / EBy
    int finePeriod;    // E1y / E2y
    int offset;        // 9xx's start, -1 none
    int jump;          // a position jump or pattern break value, 0 none
};

// A volume slide's step: x up, or y down when y is given.
int slideStep(int x, int y) {
    return y ? -y : x;
}

// Moves one step and stops exactly on the target: from 400 towards 428 at speed 10 the period goes
// 410, 420, 428.
int portaToward(QeModSong *s, int ch) {
    QeModChannel &c = s->channel[ch];
    if (c.period < c.portaTarget)
        c.period = std::min(c.period + c.portaSpeed, c.portaTarget);
    else if (c.period > c.portaTarget)
        c.period = std::max(c.period - c.portaSpeed, c.portaTarget);
    c.period = clampPeriod(c.period);
    return sendFrequency(s, ch);
}

// Fine slides are left in the cell for rowCell to apply once. Retrigger, cut and delay instead set
// the channel's kind, and must also set tickEffect or rowCell clears the kind again.
void extendedEffect(QeModSong *s, int ch, Cell &cell) {
    QeModChannel &c = s->channel[ch];
    const int sub = cell.param >> 4, y = cell.param & 15;
    switch (sub) {
    // A smaller period is a higher pitch, so sliding up subtracts: E14 takes 428 to 424.
    case 0x1: cell.finePeriod = -y; break;
    case 0x2: cell.finePeriod = y; break;
    case 0x4: c.vibratoWave = y & 7; break;
    case 0x7: c.tremoloWave = y & 7; break;
    case 0x9:
        if (y) {
            c.kind = QE_MOD_FX_RETRIGGER;
            c.retrigger = y;
            cell.tickEffect = true;
        }
        break;
    case 0xA: cell.fineVolume = y; break;
    case 0xB: cell.fineVolume = -y; break;
    // Zero is a valid tick here, unlike for retrigger and delay. Tick effects begin at tick 1, so
    // EC0 and EC1 both cut there.
    case 0xC:
        c.kind = QE_MOD_FX_CUT;
        c.cutTick = y;
        cell.tickEffect = true;
        break;
    case 0xD:
        if (y) {
            c.kind = QE_MOD_FX_DELAY;
            c.delayTick = y;
            // rowCell has not stored the cell's period yet, so it is taken from the cell first;
            // c.sample already is the cell's sample.
            c.delayPeriod = cell.period ? cell.period : c.period;
            c.delaySample = c.sample;
            cell.tickEffect = true;
            // Taking the period, sample change and trigger out of the cell keeps rowCell from
            // playing the note now. The delay tick does it from the saved values; at speed 6 the
            // ticks run from 1 to 5, so ED6 does not sound.
            cell.period = 0;
            cell.sampleChange = cell.trigger = false;
            noteOff(s, ch);
        }
        break;
    default: break;
    }
}

// Effects of a cell that act on this row or set up the row's ticks.
int rowEffect(QeModSong *s, int ch, Cell &cell) {
    QeModChannel &c = s->channel[ch];
    const int x = cell.param >> 4, y = cell.param & 15, xx = cell.param;
    int st = 0;
    switch (cell.effect) {
    case 0x0: {
        c.kind = QE_MOD_FX_ARPEGGIO;
        // c.period still holds the previous note at this point, so a period in the cell takes
        // precedence. With 428 and parameter 37 the three periods are 428, 359 and 285, and
        // tickEffect picks them by tick modulo 3.
        const int base = cell.period ? cell.period : c.period;
        c.arpeggio[0] = base;
        c.arpeggio[1] = static_cast<int>(base / std::pow(2.0, x / 12.0));
        c.arpeggio[2] = static_cast<int>(base / std::pow(2.0, y / 12.0));
        cell.tickEffect = true;
        break;
    }
    case 0x1:
    case 0x2:
        if (xx) {
            c.kind = QE_MOD_FX_SLIDE;
            c.slide = cell.effect == 1 ? -xx : xx;
            cell.tickEffect = true;
        }
        break;
    case 0x3:
    case 0x5:
        c.kind = cell.effect == 3 ? QE_MOD_FX_PORTA : QE_MOD_FX_PORTA_VOLUME;
        // A zero parameter keeps the speed of an earlier 3xx. For 5xy the parameter is a volume
        // slide, so the speed is not touched.
        if (cell.effect == 3 && xx) c.portaSpeed = xx;
        if (cell.effect == 5) c.volumeStep = slideStep(x, y);
        cell.tickEffect = true;
        // A period in the cell is the target, not a note: clearing it stops rowCell from jumping
        // there at once. Without one, 3xx already moves a step on the row itself, so at speed 6
        // such a row makes 6 steps and a row with a target makes 5.
        if (cell.period) {
            c.portaTarget = clampPeriod(cell.period);
            cell.period = 0;
            cell.trigger = false;
        } else if (cell.effect == 3) {
            st |= portaToward(s, ch);
        }
        break;
    case 0x4:
        c.kind = QE_MOD_FX_VIBRATO;
        if (x) c.vibratoSpeed = x;
        // The factor is the largest relative change of frequency. For y = 6 the depth is 12 and
        // the factor 2^(12/192) - 1, about 0.044, or three quarters of a semitone. A zero nibble
        // keeps the earlier value.
        if (y) {
            c.vibratoDepth = 2 * y;
            c.vibratoFactor = std::pow(2.0, c.vibratoDepth / 192.0) - 1.0;
        }
        cell.tickEffect = true;
        break;
    case 0x6:
    case 0xA:
        c.kind = cell.effect == 6 ? QE_MOD_FX_VIBRATO_VOLUME : QE_MOD_FX_VOLUME;
        c.volumeStep = slideStep(x, y);
        cell.tickEffect = true;
        break;
    case 0x7:
        c.kind = QE_MOD_FX_TREMOLO;
        if (x) c.tremoloSpeed = x;
        if (y) c.tremoloDepth = y;
        cell.tickEffect = true;
        break;
    case 0x9: cell.offset = xx * 512; break;
    // Jumps lie from 2000 to 2255 and breaks from 1000 to 1063, so one number tells playRow both
    // the kind and the destination, and 0 is free to mean none.
    case 0xB: cell.jump = JUMP + xx; break;
    case 0xC:
        // Bit 0x40 means full volume whatever the lower bits are: C50 gives 64, C30 gives 48.
        c.volume = (xx & 0x40) ? 64 : (xx & 63);
        cell.applyVolume = true;
        break;
    case 0xD:
        // A break row past the pattern's last row is its last row.
        cell.jump = BREAK + std::min(10 * x + y, QE_MOD_ROWS - 1);
        break;
    case 0xE: extendedEffect(s, ch, cell); break;
    case 0xF:
        // F20 sets 32 ticks per row, while F21 sets tempo 33 and a tick of 60000000 / 33 = 1818181
        // units. F00 counts as 1, so a row has at least one tick.
        if (xx <= MAX_SPEED_TICKS) {
            s->speed = xx ? xx : 1;
        } else {
            s->tempo = xx;
            s->tickLength = MINUTE / xx;
        }
        break;
    default: break; // 8xy
    }
    return st;
}

// One channel's cell of the row; a jump value is handed to the row.
int rowCell(QeModSong *s, int ch, const uint8_t *b, int &jump) {
    QeModChannel &c = s->channel[ch];
    // An empty cell ends the tick effect of the row before but leaves the note sounding.
    if (!(b[0] | b[1] | b[2] | b[3])) {
        c.kind = QE_MOD_FX_NONE;
        return 0;
    }
    Cell cell{};
    // The sample number is split over the high nibbles of bytes 0 and 2, and the period has 12
    // bits. Bytes 01 AC 1C 20 are sample 1, period 428, effect C with parameter 20.
    cell.sample = (b[0] & 0xF0) | (b[2] >> 4);
    cell.period = (b[0] & 0x0F) << 8 | b[1];
    cell.effect = b[2] & 0x0F;
    cell.param = b[3];
    cell.offset = -1;
    // A number past the song's samples is ignored as if the cell named none.
    if (cell.sample >= 1 && cell.sample <= s->samples) {
        if (!hasData(s, cell.sample)) {
            cell.stop = true;
        } else {
            cell.sampleChange = cell.sample != c.sample;
            c.sample = cell.sample;
            // The sample's own volume is loaded before the effect runs, so that a Cxx in the same
            // cell overrides it.
            c.volume = s->header[cell.sample].volume;
            cell.applyVolume = cell.trigger = true;
        }
    }
    int st = 0;
    // Effects run before the period is used because tone portamento and note delay take it out of
    // the cell. Effect 0 with parameter 0 is no arpeggio and is skipped.
    if (cell.effect || cell.param) st |= rowEffect(s, ch, cell);
    if (cell.period) {
        c.period = clampPeriod(cell.period);
        cell.trigger = true;
        // A new note starts the wave from 0 again unless bit 4 of the wave value, set by E4y or
        // E7y, keeps it running.
        if (!(c.vibratoWave & 4)) c.vibratoPos = 0;
        if (!(c.tremoloWave & 4)) c.tremoloPos = 0;
    }
    if (!hasData(s, c.sample)) {
        st |= noteOff(s, ch);
        c.ready = 0;
        return st;
    }
    // The driver is given the sample only when it changes; a repeated note of the same sample just
    // starts again.
    if (cell.sampleChange) {
        c.driverSample = c.sample;
        c.ready = 1;
        st |= selectSample(s, ch);
    }
    if (cell.applyVolume || cell.fineVolume) {
        c.volume = clampVolume(c.volume + cell.fineVolume);
        st |= sendVolume(s, ch, c.volume);
    }
    c.period = clampPeriod(c.period + cell.finePeriod);
    // Sent even when the period is unchanged, which also removes a bend left by vibrato on the
    // last tick.
    st |= sendFrequency(s, ch);
    if (cell.stop) {
        st |= noteOff(s, ch);
    } else if (cell.trigger || cell.offset >= 0) {
        // The offset stays inside the sample the driver plays.
        const int length = s->sample[c.driverSample].playLength;
        // 9xx counts in steps of 512: 902 asks for 1024, and in a sample of playLength 300 the
        // note starts at 299. An offset of -1, meaning none, becomes 0.
        st |= noteOn(s, ch, std::min(std::max(cell.offset, 0), length - 1));
    }
    // Removes a kind left by an earlier row, for example when this cell holds just a Cxx.
    if (!cell.tickEffect) c.kind = QE_MOD_FX_NONE;
    if (cell.jump) jump = cell.jump;
    return st;
}

// oneTick has checked that orderPos names a pattern; without that the null pointer would be used
// here.
int playRow(QeModSong *s) {
    s->rowPointer = patternAt(s, s->orderPos) + s->row * s->channels * CELL;
    s->tick = 0;
    int jump = 0, st = 0;
    for (int ch = 0; ch < s->channels; ++ch)
        st |= rowCell(s, ch, s->rowPointer + ch * CELL, jump);
    // From here on row and orderPos name the next row to play, even while the ticks of this one
    // still run.
    ++s->row;
    s->tick = 1;
    // The speed is read after the cells, so an Fxx counts for its own row. At speed 1 the next
    // tick is already the next row.
    s->phase = s->speed == 1 ? 1 : 2;
    // Jumps are tested first because their values are also above BREAK.
    if (jump >= JUMP) {
        s->orderPos = jump - JUMP;
        s->row = 0;
    } else if (jump >= BREAK) {
        ++s->orderPos;
        s->row = jump - BREAK;
    } else if (s->row >= s->rowsPerPattern) {
        ++s->orderPos;
        s->row = 0;
    }
    return st;
}

// ---- the ticks inside a row ----

int vibrato(QeModSong *s, int ch) {
    QeModChannel &c = s->channel[ch];
    if (!c.vibratoDepth) return 0;
    c.vibratoPos = (c.vibratoPos + c.vibratoSpeed) & 63;
    return sendFrequency(s, ch, 1.0 + c.vibratoFactor * std::sin(TWO_PI * c.vibratoPos / 64.0));
}

int volumeSlide(QeModSong *s, int ch) {
    QeModChannel &c = s->channel[ch];
    c.volume = clampVolume(c.volume + c.volumeStep);
    return sendVolume(s, ch, c.volume);
}

int restart(QeModSong *s, int ch) {
    return noteOn(s, ch, 0);
}

// Here t runs from 1 to speed - 1; tick 0 was the row itself.
int tickEffect(QeModSong *s, int ch, int t) {
    QeModChannel &c = s->channel[ch];
    int st = 0;
    switch (c.kind) {
    case QE_MOD_FX_ARPEGGIO:
        c.period = clampPeriod(c.arpeggio[t % 3]);
        st |= noteOff(s, ch) | sendFrequency(s, ch) | sendVolume(s, ch, c.volume) | restart(s, ch);
        break;
    case QE_MOD_FX_SLIDE:
        c.period = clampPeriod(c.period + c.slide);
        st |= sendFrequency(s, ch);
        break;
    case QE_MOD_FX_PORTA: st |= portaToward(s, ch); break;
    case QE_MOD_FX_PORTA_VOLUME:
        c.volume = clampVolume(c.volume + c.volumeStep);
        st |= sendVolume(s, ch, c.volume) | portaToward(s, ch);
        break;
    case QE_MOD_FX_VIBRATO: st |= vibrato(s, ch); break;
    case QE_MOD_FX_VIBRATO_VOLUME: st |= vibrato(s, ch) | volumeSlide(s, ch); break;
    case QE_MOD_FX_TREMOLO:
        if (c.tremoloDepth) {
            c.tremoloPos = (c.tremoloPos + c.tremoloSpeed) & 63;
            const double wave = std::sin(TWO_PI * c.tremoloPos / 64.0);
            // c.volume stays the centre of the swing: volume 48 with depth 8 moves between 40 and
            // 56.
            st |= sendVolume(s, ch, c.volume + static_cast<int>(wave * c.tremoloDepth));
        }
        break;
    case QE_MOD_FX_VOLUME: st |= volumeSlide(s, ch); break;
    case QE_MOD_FX_RETRIGGER:
        // At speed 6, E93 restarts the note on tick 3 alone.
        if (c.retrigger && t % c.retrigger == 0) st |= restart(s, ch);
        break;
    case QE_MOD_FX_CUT:
        if (t >= c.cutTick) {
            // The channel's own volume becomes 0, so the cut lasts until a later cell or slide
            // raises it. Clearing the kind makes it happen once.
            c.volume = 0;
            st |= sendVolume(s, ch, 0);
            c.kind = QE_MOD_FX_NONE;
        }
        break;
    case QE_MOD_FX_DELAY:
        if (t >= c.delayTick) {
            c.kind = QE_MOD_FX_NONE;
            c.sample = c.delaySample;
            if (hasData(s, c.sample)) {
                c.driverSample = c.sample;
                c.ready = 1;
                c.period = clampPeriod(c.delayPeriod);
                st |= selectSample(s, ch) | sendVolume(s, ch, c.volume) | sendFrequency(s, ch) |
                      restart(s, ch);
            }
        }
        break;
    default: c.kind = QE_MOD_FX_NONE; break;
    }
    if (!hasData(s, c.sample) && c.ready) {
        st |= noteOff(s, ch);
        c.ready = 0;
    }
    return st;
}

int playTickEffects(QeModSong *s) {
    int st = 0;
    for (int ch = 0; ch < s->channels; ++ch)
        if (s->channel[ch].kind) st |= tickEffect(s, ch, s->tick);
    // At speed 6 this is reached after tick 5, which with the row's own tick makes six.
    if (++s->tick >= s->speed) s->phase = 1;
    return st;
}

// The end of the song: every channel quiet (unless a seek plays silently).
int endSong(QeModSong *s) {
    const int st = s->seeking ? 0 : silenceAll(s);
    s->playing = 0;
    return st;
}

int oneTick(QeModSong *s) {
    // Tested on every tick, and playRow has already moved orderPos on, so a song ends on the tick
    // after its last row began.
    if (!patternAt(s, s->orderPos)) return endSong(s);
    switch (s->phase) {
    case 1: return playRow(s);
    case 2: return playTickEffects(s);
    default: return static_cast<int>(QE_MOD_BAD_PHASE);
    }
}

// Plays the ticks that fit into the time; a failing tick ends playing.
int playFor(QeModSong *s, int64_t microseconds) {
    const double units = s->speedPercent * double(microseconds) * UNITS_PER_US / 100.0;
    // The cap keeps the conversion to an integer in range for a very long time at high speed.
    s->accumulator += static_cast<int64_t>(std::min(units, 1e15));
    // Strictly greater: exactly 480000 units do not yet play a tick of 480000. What is left
    // carries over to the next call.
    while (s->playing && s->accumulator > s->tickLength) {
        if (const int st = oneTick(s)) {
            s->playing = 0;
            return st;
        }
        // Subtracts the length as it is after the tick, so a tempo set by a row already applies to
        // that row's first tick.
        s->accumulator -= s->tickLength;
    }
    return 0;
}

// ---- requests ----

int restartSong(QeModSong *s) {
    resetSong(s);
    const int st = resetChannels(s);
    s->playing = 1;
    return st;
}

// Plays the first seconds silently, then tells the driver where every
// channel stands. A seek past the song's walked length ends the song, as
// playing to its end would, instead of playing on round a loop for ever.
int seekTo(QeModSong *s, int seconds) {
    const int length = qeModLength(s);
    resetSong(s);
    s->seeking = 1;
    resetChannels(s);
    s->playing = seconds < length ? 1 : 0;
    int st = 0;
    // One second at a time, at 100 percent since the reset. Three seconds are 72,000,000 units, or
    // 150 ticks of 480,000, of which the strict comparison plays 149; rows 0 to 24 have then
    // begun.
    for (int i = 0; i < seconds && s->playing && !st; ++i)
        st = playFor(s, 1000000);
    s->seeking = 0;
    if (st) return st;
    // endSong sends nothing while seeking, so the channels are quieted here.
    if (!s->playing) return silenceAll(s);
    for (int ch = 0; ch < s->channels; ++ch) {
        const QeModChannel &c = s->channel[ch];
        st |= status(driver().selectSample(s, ch, c.driverSample)) |
              status(driver().setVolume(s, ch, c.effectiveVolume)) |
              status(driver().setPan(s, ch, c.effectivePan)) |
              status(driver().setFrequency(s, ch, c.frequency));
    }
    return st;
}

int applyVolume(QeModSong *s) {
    s->globalVolume = s->volumeValue;
    int st = 0;
    for (int ch = 0; ch < s->channels; ++ch)
        if (s->channel[ch].sample) st |= sendVolume(s, ch, s->channel[ch].volume);
    return st;
}

// Every channel takes the pan, also one that has played nothing yet, so that
// its first note is heard where the song stands.
int applyPan(QeModSong *s) {
    s->globalPan = s->panValue;
    int st = 0;
    for (int ch = 0; ch < s->channels; ++ch) {
        QeModChannel &c = s->channel[ch];
        // A global pan of 64 leaves the channel's pan as it is. With pan 32, a global 0 gives -96,
        // held to 0, and 128 gives 160, held to 128.
        c.effectivePan = std::clamp(c.pan + 2 * s->globalPan - 128, 0, 128);
        if (!s->seeking) st |= status(driver().setPan(s, ch, c.effectivePan));
    }
    return st;
}

// Speed scales pitch as well as time, so the frequencies have to be sent again.
int applySpeed(QeModSong *s) {
    s->speedPercent = s->speedValue;
    int st = 0;
    for (int ch = 0; ch < s->channels; ++ch)
        if (s->channel[ch].sample) st |= sendFrequency(s, ch);
    return st;
}

// Start and seek reset the global volume, pan and speed, so these three come last. Each flag is
// cleared before its action, so a failing request is not repeated on the next call.
int applyRequests(QeModSong *s) {
    int st = 0;
    if (s->wantStart) {
        s->wantStart = 0;
        if ((st = restartSong(s))) return st;
    }
    if (s->wantStop) {
        s->wantStop = 0;
        for (int ch = 0; ch < s->channels; ++ch)
            if (s->channel[ch].ready) st |= status(driver().noteOff(s, ch));
        s->playing = 0;
        if (st) return st;
    }
    if (s->wantSeek) {
        s->wantSeek = 0;
        if ((st = seekTo(s, s->seekSeconds))) return st;
    }
    // Volume, pan and speed requests stay pending until the song plays.
    if (!s->playing) return 0;
    const struct {
        int QeModSong::*flag;
        int (*apply)(QeModSong *);
    } requests[] = {
        {&QeModSong::wantVolume, applyVolume},
        {&QeModSong::wantPan, applyPan},
        {&QeModSong::wantSpeed, applySpeed},
    };
    for (const auto &r : requests)
        if (s->*r.flag) {
            s->*r.flag = 0;
            if ((st = r.apply(s))) return st;
        }
    return 0;
}

} // namespace

void qeModBuildTables() {
    // Nibbles 8 to 15 stand for -8 to -1, so 15 gives 2^(-1/96).
    for (int k = 0; k < 16; ++k)
        finetune[k] = std::pow(2.0, (k < 8 ? k : k - 16) / 96.0);
}

// Returns Hz x 256: period 428 at finetune 0 and 100 percent gives 2121507, and period 214 twice
// that. Too large a result is held to INT_MAX, since converting it to int would be undefined.
int qeModFrequency(const QeModSong *s, const QeModChannel &c, double factor) {
    if (c.period <= 0) return 0;
    const int ft = c.sample >= 0 && c.sample < QE_MOD_SAMPLES ? s->header[c.sample].finetune & 15 : 0;
    const double f =
        428.0 / c.period * finetune[ft] * s->speedPercent * factor * BASE_FREQUENCY / 100.0;
    return f >= INT_MAX ? INT_MAX : f <= 0 ? 0 : static_cast<int>(f);
}

int qeModReset(QeModSong *s) {
    if (!qeModInUse(s)) return QE_MOD_NO_SONG;
    resetSong(s);
    return resetChannels(s);
}

int qeModStart(QeModSong *s) {
    if (!qeModInUse(s)) return QE_MOD_NO_SONG;
    if (!s->playing) {
        s->wantStart = 1;
        s->wantStop = s->wantSeek = 0;
    }
    return 0;
}

int qeModStop(QeModSong *s) {
    if (!qeModInUse(s)) return QE_MOD_NO_SONG;
    if (s->playing) {
        s->wantStop = 1;
        s->wantStart = s->wantSeek = 0;
    }
    return 0;
}

// A negative time is ignored yet still answers 0. A new seek replaces one that is pending, and
// also a pending start or stop.
int qeModSeek(QeModSong *s, int seconds) {
    if (!qeModInUse(s)) return QE_MOD_NO_SONG;
    if (seconds >= 0) {
        s->wantStart = s->wantStop = 0;
        s->seekSeconds = seconds;
        s->wantSeek = 1;
    }
    return 0;
}

int qeModSetVolume(QeModSong *s, int volume) {
    if (!qeModInUse(s)) return QE_MOD_NO_SONG;
    s->volumeValue = std::clamp(volume, 0, 128);
    s->wantVolume = 1;
    return 0;
}

int qeModSetPan(QeModSong *s, int pan) {
    if (!qeModInUse(s)) return QE_MOD_NO_SONG;
    s->panValue = std::clamp(pan, 0, 128);
    s->wantPan = 1;
    return 0;
}

int qeModSetSpeed(QeModSong *s, int percent) {
    if (!qeModInUse(s)) return QE_MOD_NO_SONG;
    // At 0 percent playFor adds no time and frequencies become 0, so the song stands still while
    // its state remains playing.
    s->speedValue = std::clamp(percent, 0, 10000);
    s->wantSpeed = 1;
    return 0;
}

int qeModState(QeModSong *s) {
    return qeModInUse(s) ? s->playing : 0;
}

// Walks the orders with its own speed and tempo and leaves the song's playing state alone, so it
// can be called in the middle of a song.
int qeModLength(QeModSong *s) {
    if (!qeModInUse(s)) return 0;
    bool visited[QE_MOD_ORDERS] = {};
    int speed = FIRST_SPEED;
    int64_t tickLength = MINUTE / FIRST_TEMPO, units = 0;
    // patternAt comes first because it also keeps pos inside visited. Reaching a position a second
    // time ends the walk, so a looping song has a finite length.
    for (int pos = 0; patternAt(s, pos) && !visited[pos];) {
        visited[pos] = true;
        const uint8_t *pattern = patternAt(s, pos);
        int next = pos + 1;
        for (int row = 0; row < QE_MOD_ROWS; ++row) {
            bool leave = false;
            for (int ch = 0; ch < s->channels; ++ch) {
                const uint8_t *b = pattern + (row * s->channels + ch) * CELL;
                const int effect = b[2] & 0x0F, xx = b[3];
                if (effect == 0xB) {
                    next = xx;
                    leave = true;
                } else if (effect == 0xD) {
                    next = pos + 1;
                    leave = true;
                } else if (effect == 0xF) {
                    if (xx <= MAX_SPEED_TICKS) speed = xx ? xx : 1;
                    else tickLength = MINUTE / xx;
                }
            }
            // Added after all channels are read, so a speed or tempo change counts for its own
            // row, as in playRow.
            units += speed * tickLength;
            if (leave) break;
        }
        pos = next;
    }
    // Rounds up to whole seconds: 11 rows of 2,880,000 units are 31,680,000, or 1.32 s, and give
    // 2.
    return static_cast<int>(units / SECOND_UNITS + (units % SECOND_UNITS ? 1 : 0));
}

// A time of 0 applies pending requests without playing a tick. A negative time gets the same
// answer as a song not in use.
int qeModAdvance(QeModSong *s, int64_t microseconds) {
    if (!qeModInUse(s) || microseconds < 0) return QE_MOD_NO_SONG;
    if (const int st = applyRequests(s)) return st;
    if (microseconds == 0 || !s->playing) return 0;
    return playFor(s, microseconds);
}
