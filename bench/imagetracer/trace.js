// One image in, one SVG out, as `node trace.js input.(png|jpg) output.svg`: the peer tracer with
// its default options, fed straight RGBA by the PNG or JPEG decoder the input's signature names.
"use strict";
const fs = require("fs");
const { PNG } = require("pngjs");
const jpeg = require("jpeg-js");
const ImageTracer = require("imagetracerjs");

const [input, output] = process.argv.slice(2);
const bytes = fs.readFileSync(input);
const isJPEG = bytes[0] === 0xff && bytes[1] === 0xd8;
const image = isJPEG ? jpeg.decode(bytes, { useTArray: true, formatAsRGBA: true }) : PNG.sync.read(bytes);
const svg = ImageTracer.imagedataToSVG({ width: image.width, height: image.height, data: image.data });
fs.writeFileSync(output, svg);
