/*
 * Parses an SVG transform list into a single Transform. It reads each item as a name of ASCII
 * letters followed by a parenthesised list of numbers. It checks the argument count allowed for
 * that name and multiplies the item's matrix onto the right of the running result. Any malformed
 * item makes the whole list nullopt.
 */
#include "vec/svgdoc/transform_parser.h"

#include <string>
#include <vector>

#include "vec/svgdoc/number_scanner.h"

namespace qv::svgdoc {

std::optional<Transform> parseTransformList(std::string_view text) {
    NumberScanner in(text);
    Transform result;
    while (true) {
        in.skipSeparators();
        if (in.atEnd()) break;
        std::string name;
        while (!in.atEnd() && ((in.peek() >= 'a' && in.peek() <= 'z') || (in.peek() >= 'A' && in.peek() <= 'Z'))) {
            name.push_back(in.peek());
            in.advance();
        }
        in.skipSpaces();
        // Spaces may sit between the name and "(", but a missing name or parenthesis fails the
        // whole list.
        if (name.empty() || in.peek() != '(') return std::nullopt;
        in.advance();
        std::vector<double> args;
        while (auto n = in.number()) args.push_back(*n);
        in.skipSpaces();
        if (in.peek() != ')') return std::nullopt;
        in.advance();
        const std::size_t n = args.size();
        Transform t;
        // Argument counts are strict: translate(1 2 3) or rotate(45 5) rejects the entire list.
        if (name == "matrix" && n == 6) {
            t = {args[0], args[1], args[2], args[3], args[4], args[5]};
        } else if (name == "translate" && (n == 1 || n == 2)) {
            t = Transform::translate(args[0], n == 2 ? args[1] : 0);
        } else if (name == "scale" && (n == 1 || n == 2)) {
            t = Transform::scale(args[0], n == 2 ? args[1] : args[0]);
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            t = Transform::rotate(args[0]);
            if (n == 3) {
                // Rotation about (cx, cy): move the centre to the origin, rotate, and move it
                // back.
                t = Transform::translate(args[1], args[2]) * t * Transform::translate(-args[1], -args[2]);
            }
        } else if (name == "skewX" && n == 1) {
            t = Transform::skewX(args[0]);
        } else if (name == "skewY" && n == 1) {
            t = Transform::skewY(args[0]);
        } else {
            return std::nullopt;
        }
        result = result * t;
    }
    return result;
}

}  // namespace qv::svgdoc
