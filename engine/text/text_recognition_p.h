#pragma once
// The steps of text recognition, for its tests and the engine adapter.

#include <string>
#include <vector>

#include "base/imaging/rgba_image.h"
#include "engine/text/recognized_text_box.h"

namespace qv::TextRecognition {

struct NormalizedPoint {
    double x = 0;
    double y = 0;
};

// One line as the engine reports it, in the image's normalised frame (fractions of the width and
// height, origin at the bottom left).
struct TextObservation {
    std::string text;  // untrimmed
    float confidence = 0;
    double boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;
    NormalizedPoint bottomLeft, bottomRight;  // the baseline's ends
};

// An image with some alpha below 250 composited onto white, or onto a near black when the
// sampled ink is light; other images (and buffers of the wrong size) come back unchanged.
RGBAImage compositeTransparentInputIfNeeded(const RGBAImage& image);

// Tesseract codes for the given languages that have installed data, "eng" when none has.
std::vector<std::string> tesseractLanguages(const std::vector<std::string>& languages,
                                            const std::vector<std::string>& installed);

// Reads an opaque image; lines lower than minimumTextHeight x height are not reported.
std::vector<TextObservation> runTesseract(const RGBAImage& opaque, const std::vector<std::string>& languages,
                                          float minimumTextHeight);

// Observations of a width x height image as boxes: blank and unsure lines dropped, boxes clamped
// to the image and at least one pixel a side, the baseline's tilt in the top-left frame.
std::vector<RecognizedTextBox> boxesFromObservations(const std::vector<TextObservation>& observations,
                                                     double width, double height);

// Top line first, left first within a line. The test is not a strict weak order (chains of
// slightly offset boxes break transitivity), so this is a stable merge sort that only ever asks
// "does b come before a": it ends, stays in bounds and follows the merge order.
void sortInReadingOrder(std::vector<RecognizedTextBox>& boxes);
bool comesBefore(const RecognizedTextBox& a, const RecognizedTextBox& b);

}  // namespace qv::TextRecognition
