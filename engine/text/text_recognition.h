#pragma once
// Finds the lines of lettering in a raster image with Tesseract's LSTM engine (dictionaries on)
// and returns them in reading order. Transparent images are first flattened onto a background
// that contrasts with their ink, so light lettering on transparency stays readable.

#include <stdexcept>
#include <string>
#include <vector>

#include "base/imaging/rgba_image.h"
#include "engine/text/recognized_text_box.h"

namespace qv {

// The engine could not be started or could not read the image; what() says why.
class TextRecognitionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace TextRecognition {

// Languages are BCP 47 tags ("en-US") or Tesseract's own codes ("eng"); those without installed
// data are skipped, and English is read when none is left. Lines lower than minimumTextHeight
// times the image height are dropped, as are lines read with a confidence below 0.2. An image
// without pixels gives no lines. Throws TextRecognitionError when the engine cannot start or the
// pixel buffer does not hold width x height x 4 bytes. Each call runs its own engine, so calls
// may run on several threads at once.
std::vector<RecognizedTextBox> recognizeText(const RGBAImage& image, const std::vector<std::string>& languages,
                                             float minimumTextHeight);

}  // namespace TextRecognition
}  // namespace qv
