// The inline images of a PDF content stream, found as poppler finds them while it draws.
#pragma once

#include "platform/imaging/imaging_codec.h"

#include <functional>

class Dict;
class Object;
class Stream;
class XRef;

namespace tessary::codec {

// Whether a content stream's decoded data holds the operator that begins an inline image:
// only such a stream is read again by ForEachInlineImage. Reads the whole stream (a stop ends
// the reading; the caller then ends on the stop).
bool HoldsInlineImage(Stream *content, RenderStop &stop);

// An inline image as poppler builds it: its dictionary, its data through its filters
// (`image`; each stage's getNextStream leads down to `embedded`, which reads on into the
// content past the image's data as poppler's does).
struct InlineImage {
    Dict *dict;
    Stream *image;
    Stream *embedded;
};

// Hands each inline image of `content` (a stream object) to `check`, in the order the
// content draws them; false at the first one it refuses, or when the content ends inside an
// image's dictionary. The content is decoded into memory once (poppler's own parser then
// reads it, its filters stacked as poppler stacks them); content of more than 64 MiB is
// passed over.
bool ForEachInlineImage(const Object &content, XRef *xref, RenderStop &stop,
                        const std::function<bool(const InlineImage &)> &check);

// Once `needed` bytes of an image's decoded data were read, whether the EI that ends it
// follows where its data ends (past a few bytes: a checksum the decoder left unread, white
// space). Data shorter than its rows would have had its rows filled from the content after it.
bool InlineDataEndsAtEI(Stream *embedded);

} // namespace tessary::codec
