#pragma once

// The model file: text, the same in every locale, the model's lines followed
// by its network as SaveNetwork writes it. Every line, the versions read and
// what is refused are described once, in docs/file-formats.md ("The model
// file").

#include <iosfwd>
#include <string>

#include "brelvik/fitting/model.h"
#include "brelvik/fitting/table.h"

namespace brelvik::fitting {

// Writes `model` as a model file. Reports failure only through the state
// of `out`.
void SaveModel(std::ostream& out, const Model& model);

// Reads a model or a network alone; `source` names it in messages. Throws
// DataError naming the source and the line for a text that is not a model,
// and for a network that LoadNetwork refuses.
Model LoadModel(std::istream& in, const std::string& source);
Model LoadModel(const std::string& path);

}  // namespace brelvik::fitting
