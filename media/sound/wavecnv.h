// wavecnv.h: PCM conversion: adds one source's share of a tick into the
// output buffer of the wave device, converting format and rate, scaled by the
// source's volume and placed by its pan.
//
// A kernel is called as (output, source, count, volume, pan): it processes
// count source frames and adds its contribution into the output, each sample
// held to its range (0..255 for 8-bit, -32,768..32,767 for 16-bit) instead of
// wrapping. Volume is a factor with 256 as unity, taken as 0..256; pan runs
// from -256 (right silent) through 0 (centred) to 256 (left silent), values
// beyond taken as the end. 8-bit samples are unsigned (silence 128), 16-bit
// signed little-endian; stereo frames are left, then right.
//
// The table of kernels covers the pairs of formats the sound engine was tuned
// for (8,000, 11,025 and 22,050 Hz); any other pair of playable formats goes
// through the general converter, which follows the same volume and pan law at
// any pair of rates.
#pragma once

#include "tzwaveformat.h"

#include <cstdint>

typedef void (*QeWaveKernel)(void *out, const void *src, int count, int volume, int pan);

// The table's kernels and the one that does nothing.
void qeWaveCnvK1(void *out, const void *src, int count, int volume, int pan);
void qeWaveCnvK2(void *out, const void *src, int count, int volume, int pan);
void qeWaveCnvK3(void *out, const void *src, int count, int volume, int pan);
void qeWaveCnvK4(void *out, const void *src, int count, int volume, int pan);
void qeWaveCnvK5(void *out, const void *src, int count, int volume, int pan);
void qeWaveCnvK6(void *out, const void *src, int count, int volume, int pan);
void qeWaveCnvK7(void *out, const void *src, int count, int volume, int pan);
void qeWaveCnvK8(void *out, const void *src, int count, int volume, int pan);
void qeWaveCnvK9(void *out, const void *src, int count, int volume, int pan);
void qeWaveCnvK10(void *out, const void *src, int count, int volume, int pan);
void qeWaveCnvK11(void *out, const void *src, int count, int volume, int pan);
void qeWaveCnvK12(void *out, const void *src, int count, int volume, int pan);
void qeWaveCnvNoop(void *out, const void *src, int count, int volume, int pan);

// The kernel of the first table row whose source and output formats equal the
// pair in all five words; qeWaveCnvNoop when no row does.
QeWaveKernel qeWaveCnvSelectKernel(const TzWaveFormat &source, const TzWaveFormat &output);
// 1 when all five words are equal.
int qeWaveCnvFormatEqual(const TzWaveFormat &a, const TzWaveFormat &b);

// How one source is mixed into the output: its table kernel, or the general
// converter of its pair of formats.
struct QeWaveConverter {
    QeWaveKernel kernel; // the table's kernel; null when the general one serves
    void (*general)(const QeWaveConverter &, void *, const void *, int, int, int); // or null
    TzWaveFormat source; // the pair it was chosen for
    TzWaveFormat output;
    int outNum; // output frames per source frame: outNum / outDen
    int outDen;
};
// The converter of the pair: the table's kernel when a row matches, else the
// general converter when both formats are playable, else one that does nothing.
QeWaveConverter qeWaveCnvSelect(const TzWaveFormat &source, const TzWaveFormat &output);
// Adds count source frames into out; returns the output frames written to.
int qeWaveCnvMix(const QeWaveConverter &conv, void *out, const void *src, int count, int volume,
                 int pan);
