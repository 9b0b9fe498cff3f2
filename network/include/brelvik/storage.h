#pragma once

// Saving a network as text and reading it back.
//
// The format is plain text, independent of the locale: one item per line,
// every line ending in '\n', words separated by one space (the reader also
// takes runs of spaces and tabs, and a '\r' before the newline):
//
//     brelvik-network 1
//     sizes <NumInputs> <NumHidden> <NumOutputs>
//     rate <LearningRate>
//     Inputs <NumInputs values>
//     Hidden <NumHidden values>
//     Outputs <NumOutputs values>
//     HiddenThresholds <NumHidden values>
//     OutputThresholds <NumOutputs values>
//     InputHiddenWeights <NumInputs x NumHidden values>
//     HiddenOutputWeights <NumHidden x NumOutputs values>
//     Targets <NumOutputs values>
//     HiddenDeltas <NumHidden values>
//     OutputDeltas <NumOutputs values>
//
// The first line names the format and its version. Sizes are decimal
// integers from 0 to MaxLayerSize (32767). Every value is a double in the
// shortest decimal form that reads back to the same bits (std::to_chars), so
// a network read back is bit-identical to the one saved; every value is
// finite, as no network holds any other. The ten arrays come in this order, each with
// exactly its count of values, weight matrices flat in element order; an
// empty array is its name alone.
//
// The reader takes any decimal form std::from_chars takes, rounded to the
// nearest double; a value too small for a double reads as zero or the
// nearest subnormal, one too large is out of range, and "inf" or "nan" is not
// finite: both are errors. A line may hold at most 64
// characters plus 32 for each value it declares (the header and the rate one
// value, the sizes three, a field its count), the newline not counted, so
// that reading never takes memory out of proportion to the declared network.

#include <iosfwd>
#include <string>

#include "brelvik/brelvik.h"

namespace brelvik {

// Writes `net` in the format above. Reports failure only through the state
// of `out`.
template <typename Intermediate>
void SaveNetwork(std::ostream& out, const TBrelvikOf<Intermediate>& net);

// Reads a network in the format above, up to and including the line of
// OutputDeltas; nothing may follow it. The whole text is checked before the
// network is allocated. Throws LoadError, naming the line and the field, for
// a wrong header or version, a bad or negative size, sizes that give an array
// of more than MaxElements values, a value that is not a number, is out of
// the double range or is not finite, a missing or extra value, a field that
// is unknown, repeated or out of order, a line longer than its values allow,
// and for text that ends early or does not end with a newline; a word the
// message quotes is cut to its first 32 characters (of UTF-8 text, whole
// characters). Throws LoadError too, saying that the input cannot be read,
// when the stream is not good to begin with or its buffer throws while being
// read (the stream is then marked bad); the stream's exception mask does not
// change this. Throws RangeError for a well-formed text whose rate is not
// finite, and OutOfMemory when memory runs out, in reading or in allocating
// the network. Reads the characters straight from the stream's buffer, so
// the stream's locale and flags do not matter; the stream's eofbit is set
// when the text's end is reached.
template <typename Intermediate>
TBrelvikOf<Intermediate> LoadNetwork(std::istream& in);

// Writes `net` to the file at `path` in the format above, atomically
// (AtomicFile, atomic_file.h): the file holds either its old contents or
// the whole network, and a symbolic link is followed. Throws
// std::system_error naming the path and the reason ("cannot write PATH:
// Permission denied"); the old file is then kept.
template <typename Intermediate>
void SaveNetworkFile(const std::string& path, const TBrelvikOf<Intermediate>& net);

// Reads a network from the file at `path`, as LoadNetwork reads it. Throws
// LoadError for a file that cannot be opened ("cannot open PATH: No such
// file or directory") and for a text LoadNetwork refuses (its message after
// "PATH: "), and the other errors as LoadNetwork does.
template <typename Intermediate>
TBrelvikOf<Intermediate> LoadNetworkFile(const std::string& path);

extern template void SaveNetwork(std::ostream&, const TBrelvik&);
extern template void SaveNetwork(std::ostream&, const TBrelvikDouble&);
extern template TBrelvik LoadNetwork<long double>(std::istream&);
extern template TBrelvikDouble LoadNetwork<double>(std::istream&);
extern template void SaveNetworkFile(const std::string&, const TBrelvik&);
extern template void SaveNetworkFile(const std::string&, const TBrelvikDouble&);
extern template TBrelvik LoadNetworkFile<long double>(const std::string&);
extern template TBrelvikDouble LoadNetworkFile<double>(const std::string&);

}  // namespace brelvik
