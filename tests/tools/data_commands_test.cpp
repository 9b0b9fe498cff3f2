// brelvik-trainer fit, evaluate and predict, run as a user runs them.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "brelvik/fitting/model_file.h"
#include "brelvik/storage.h"
#include "made_table.h"
#include "trainer_process.h"

namespace brelvik::test {
namespace {

// A folder of the test's own for data and models, removed afterwards.
class DataCommands : public testing::Test {
protected:
    // Removes whatever a killed earlier run left under the same path before creating the folder.
    // Without this, create_directory would find the folder already there and Files() would list
    // stale names.
    void SetUp() override
    {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directory(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Writes the text byte for byte, since binary mode stops newline translation, and returns the
    // full path. The temporary ofstream is closed at the end of the statement, so the file is
    // complete before the path is used. An existing file of the same name is replaced, which the
    // table-driven tests rely on when they reuse one name.
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Lists the folder's own entries, not its subfolders, sorted so that a listing taken before a
    // run compares equal to one taken after it whatever order the directory gives. Links and pipes
    // are listed like files.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // folder_ is declared before model_, so it is initialised first and model_ can be built from
    // it.
    const std::string folder_ = TempPath("data");
    const std::string model_ = folder_ + "/m.model";
};

// Fits on one made table and evaluates on a second one, so the accuracy is measured on rows the
// fit did not see. Paths are single-quoted because RunTrainer takes one command line, which a
// shell reads (the redirection with "<" in a later test depends on that).
TEST_F(DataCommands, FitThenEvaluateLearnsClassesFromFeaturesAtDifferentScales)
{
    const std::string training = Write("training.csv", MadeTable(600, 1));
    const std::string held = Write("held.csv", MadeTable(300, 2));
    const Outcome fit = RunTrainer("fit '" + training + "' --save '" + model_ + "'");
    ASSERT_EQ(0, fit.status) << fit.err;
    EXPECT_EQ("", fit.err);
    // A find result of 0 means the output starts with exactly these three lines, with nothing
    // printed before them.
    EXPECT_EQ(0u, fit.out.find("fit " + training +
                               ": 600 rows, 4 columns (comma-separated, a header: it has text above numbers; "
                               "--no-header if it is data)\ncolumn 4 (kind) is the target: 3 classes (text)\n"
                               "columns: 3 numbers, each an input scaled to mean 0 and standard deviation 1\n"))
        << fit.out;
    EXPECT_NE(std::string::npos, fit.out.find("\nheld-out accuracy ")) << fit.out;
    EXPECT_NE(std::string::npos, fit.out.find("\nsaved " + model_ + "\n")) << fit.out;

    const Outcome evaluate = RunTrainer("evaluate '" + model_ + "' '" + held + "'");
    ASSERT_EQ(0, evaluate.status) << evaluate.err;
    const std::vector<std::string> lines = Lines(evaluate.out);
    std::smatch match;
    ASSERT_FALSE(lines.empty());
    // Captures the percentage and the count of correct rows. The total must read 300, the size of
    // the held table.
    ASSERT_TRUE(std::regex_match(lines[0], match, std::regex(R"(accuracy ([0-9.]+)% \(([0-9]+) of 300 rows\))")))
        << lines[0];
    EXPECT_GE(std::stod(match[1].str()), 93.0);
    // Seven lines: accuracy, mse, and then lines that include a table whose column labels, at
    // lines[3], are the three class names in alphabetical order.
    ASSERT_EQ(7u, lines.size()) << evaluate.out;
    EXPECT_EQ(0u, lines[1].find("mse 0.")) << lines[1];
    EXPECT_EQ("         high    low middle", lines[3]);
}

// Columns named alike are told apart as pandas names them, and fit,
// evaluate and predict each say so in one line; a model older than the
// digest is read with a line that says it is unchecked.
TEST_F(DataCommands, DecisionsAboutTheDataAreSaidInOneLine)
{
    // Two columns are both named 'a'. Column y is "one" exactly when i % 3 is 0, and the second
    // 'a' holds i % 3, so that column alone decides the class. For i = 3: 21 % 5 gives 1, then 0,
    // then "one". This is why accuracy must be 100%.
    std::string text = "a,a,y\n";
    for (int i = 0; i < 120; ++i) {
        text += std::to_string((i * 7) % 5) + "," + std::to_string(i % 3) + "," + (i % 3 == 0 ? "one" : "other") + "\n";
    }
    const std::string data = Write("dup.csv", text);
    const std::string said =
        "columns named alike are told apart by position, as pandas names them: column 2 'a' is 'a.1'";
    // --kind names the second 'a' as 'a.1', the name the fit says it gives that column.
    const Outcome fit = RunTrainer("fit '" + data + "' --save '" + model_ + "' --kind a.1=category");
    ASSERT_EQ(0, fit.status) << fit.err;
    ASSERT_GE(Lines(fit.out).size(), 2u);
    EXPECT_EQ(said, Lines(fit.out)[1]);
    // Three values, because i % 3 only takes 0, 1 and 2.
    EXPECT_NE(std::string::npos, fit.out.find("\na.1     category  3       one per value (as told)\n")) << fit.out;
    const Outcome evaluate = RunTrainer("evaluate '" + model_ + "' '" + data + "'");
    ASSERT_EQ(0, evaluate.status) << evaluate.err;
    // Evaluate writes its decision about the data to standard error, prefixed with the program
    // name, so standard output holds only results.
    EXPECT_EQ("brelvik-trainer: " + data + ": " + said + "\n", evaluate.err);
    EXPECT_EQ(0u, evaluate.out.find("accuracy 100.0% (120 of 120 rows)\n")) << evaluate.out;

    std::ifstream in(model_, std::ios::binary);
    std::string model{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_TRUE(model.starts_with("brelvik-model 3\n"));
    // The header "brelvik-model 3\n" is 16 characters long. substr keeps what lies between it and
    // the last "digest ", and a version 2 header goes in front. The result is a model in the older
    // shape, with no digest.
    const std::string old = Write("old.model", "brelvik-model 2\n" + model.substr(16, model.rfind("digest ") - 16));
    const Outcome predict = RunTrainer("predict '" + old + "' '" + data + "'");
    ASSERT_EQ(0, predict.status) << predict.err;
    // The note about the model file comes first, then the note about the data, one line each.
    EXPECT_EQ("brelvik-trainer: " + old +
                  ": written before model files carried a digest, so it is read without the check that it is as "
                  "written\nbrelvik-trainer: " +
                  data + ": " + said + "\n",
              predict.err);
}

TEST_F(DataCommands, PredictWritesOneRowPerDataRow)
{
    const std::string training = Write("training.csv", MadeTable(300, 1));
    // Only the exit status matters here; 20 epochs keep the fit short.
    ASSERT_EQ(0, RunTrainer("fit '" + training + "' --save '" + model_ + "' --epochs 20").status);
    // Semicolons, no class column, no header.
    const std::string data = Write("new.csv", "1.5;4000;3\n9;100;16\n");
    const Outcome predict = RunTrainer("predict '" + model_ + "' '" + data + "' --delimiter ';' --outputs");
    ASSERT_EQ(0, predict.status) << predict.err;
    const std::vector<std::string> lines = Lines(predict.out);
    ASSERT_EQ(3u, lines.size()) << predict.out;
    // With --outputs, the header is the target's name and then "output" plus each class, all
    // joined by the delimiter the command was given.
    EXPECT_EQ("kind;output high;output low;output middle", lines[0]);
    for (const std::string& line : {lines[1], lines[2]}) {
        // Each row is a class name followed by exactly three numbers, one per class output.
        EXPECT_TRUE(std::regex_match(line, std::regex(R"((high|low|middle)(;[0-9.e-]+){3})"))) << line;
    }
}

// A network saved by the replay's --save predicts as the network itself.
TEST_F(DataCommands, PredictTakesANetworkSavedByTheReplay)
{
    const std::string network = folder_ + "/network.txt";
    // With no subcommand the trainer runs the replay. --save writes its network as text, which
    // predict then reads in place of a model.
    ASSERT_EQ(0, RunTrainer("--steps 300 --every 300 --save '" + network + "'").status);
    const std::string data = Write("patterns.csv", "1,0,1,0,0,0,0,0,0,1\n0,0,0,0,0,0,0,0,0,0\n");
    const Outcome predict = RunTrainer("predict '" + network + "' '" + data + "'");
    ASSERT_EQ(0, predict.status) << predict.err;

    std::ifstream in(network);
    // Loads the same network and computes the expected text here, so predict must print exactly
    // what the network gives for these inputs.
    TBrelvik net = LoadNetwork<long double>(in);
    std::string expected = "output1";
    // Ten inputs give eleven output columns, named output1 to output11.
    for (int k = 2; k <= 11; ++k) {
        expected += ",output" + std::to_string(k);
    }
    expected += "\n";
    for (const std::vector<double>& row :
         {std::vector<double>{1, 0, 1, 0, 0, 0, 0, 0, 0, 1}, std::vector<double>(10, 0.0)}) {
        for (int i = 0; i < 10; ++i) {
            net.SetInput(std::int16_t(i), row[std::size_t(i)]);
        }
        net.Propagate();
        for (int k = 0; k < 11; ++k) {
            // std::to_chars with no format writes the shortest form of the value, so predict must
            // print each output the same way, comma-separated with no spaces.
            char shortest[32];
            const auto end = std::to_chars(shortest, shortest + sizeof shortest, net.GetOutput(std::int16_t(k))).ptr;
            if (k > 0) {
                expected += ',';
            }
            expected.append(shortest, end);
        }
        expected += "\n";
    }
    EXPECT_EQ(expected, predict.out);
}

// The learning curve: a point an epoch on every curve that has values, an
// accuracy axis only for classes, and a mark at the epoch whose network was
// kept (the "kept epoch N" fit reports), which is not always the last.
TEST_F(DataCommands, SvgPlotsEveryEpochAndMarksTheOneKept)
{
    const std::string prices = PriceTable(200);
    const struct {
        const char* name;
        std::string data;
        std::string options;
        int epochs;
        int curves;
        bool accuracy;
        // An empty optional accepts either a last or an earlier kept epoch. With nothing held out,
        // the kept epoch must be the last one.
        std::optional<bool> keptLast;  // nothing: either
    } cases[] = {
        {"classes", MadeTable(200, 7), "--epochs 40 --patience 40 --rate 2", 40, 4, true, false},
        {"numbers", prices, "--epochs 40 --patience 40", 40, 2, false, std::nullopt},
        {"numbers, nothing held out", prices, "--epochs 12 --validation 0", 12, 1, false, true},
    };
    // Captures a polyline's points attribute as "x,y " pairs, each followed by a space. A curve
    // with other formatting would not match and would not be counted.
    const std::regex curve(R"re(<polyline [^>]*points="((?:[0-9.]+,[0-9.]+ )*)"/>)re");
    // The kept-epoch mark is the one dashed line; its x1 is captured.
    const std::regex mark(R"re(<line x1="([0-9.]+)" [^>]*stroke-dasharray)re");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The '&' in the file name checks that the plot escapes it as "&amp;" (see the labels
        // below).
        const std::string data = Write("a&b.csv", c.data);
        const std::string svg = folder_ + "/curve.svg";
        const Outcome fit =
            RunTrainer("fit '" + data + "' --save '" + model_ + "' " + c.options + " --svg '" + svg + "'");
        ASSERT_EQ(0, fit.status) << fit.err;
        std::smatch said;
        // The kept epoch is read from the fit's own report, and the plot must agree with it.
        ASSERT_TRUE(std::regex_search(fit.out, said, std::regex("kept epoch ([0-9]+)\n"))) << fit.out;
        const int kept = std::stoi(said[1].str());
        if (c.keptLast) {
            EXPECT_EQ(*c.keptLast, kept == c.epochs) << kept;
        }
        const std::string text = ReadFile(svg);
        std::vector<std::string> points;
        // Every curve must have one point per epoch. points keeps the last curve's points, which
        // the mark is compared with below.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), curve); it != std::sregex_iterator(); ++it) {
            std::istringstream in((*it)[1].str());
            points.clear();
            for (std::string point; in >> point;) {
                points.push_back(point);
            }
            EXPECT_EQ(std::size_t(c.epochs), points.size()) << (*it)[0];
        }
        EXPECT_EQ(c.curves,
                  std::distance(std::sregex_iterator(text.begin(), text.end(), curve), std::sregex_iterator()));
        // One mark, at the x of the kept epoch's points, labelled with it.
        const auto marks = std::sregex_iterator(text.begin(), text.end(), mark);
        ASSERT_EQ(1, std::distance(marks, std::sregex_iterator())) << text;
        // kept counts from 1, so epoch 12 is points[11]. This check guards that index.
        ASSERT_GE(points.size(), std::size_t(kept));
        // The x coordinate is compared as text, so the mark and the curve must print that number
        // the same way.
        EXPECT_EQ(points[std::size_t(kept) - 1].substr(0, points[std::size_t(kept) - 1].find(',')), (*marks)[1].str());
        EXPECT_NE(std::string::npos, text.find(">kept: epoch " + std::to_string(kept) + "</text>")) << text;
        // No accuracy axis, label or curve for numbers.
        EXPECT_EQ(c.accuracy, text.find("accuracy") != std::string::npos) << text;
        for (const char* label : {"epochs", "mean squared error", "a&amp;b.csv"}) {
            EXPECT_NE(std::string::npos, text.find(label)) << label;
        }
#ifdef BRELVIK_XMLLINT
        // When built with BRELVIK_XMLLINT, the plot must also pass xmllint --noout, which exits 0
        // only for well-formed XML.
        EXPECT_EQ(0, std::system((std::string("'") + BRELVIK_XMLLINT + "' --noout '" + svg + "'").c_str()));
#endif
    }
}

TEST_F(DataCommands, FannTrainingDataIsTakenAsItIs)
{
    // FANN's training-data format: a header of pair count, inputs and outputs, then each pair as a
    // line of inputs and a line of outputs.
    std::string text = "40 2 1\n";
    for (int i = 0; i < 40; ++i) {
        const int a = i % 2;
        const int b = (i / 2) % 2;
        // XOR of a and b: i = 3 gives a = 1, b = 1 and output 0, and the four combinations repeat
        // ten times.
        text += std::to_string(a) + " " + std::to_string(b) + "\n" + std::to_string(a ^ b) + "\n";
    }
    const std::string data = Write("xor.data", text);
    const Outcome fit =
        RunTrainer("fit '" + data + "' --save '" + model_ + "' --validation 0 --epochs 2000 --hidden 4");
    ASSERT_EQ(0, fit.status) << fit.err;
    // Three columns means two inputs plus one output; no header sniffing applies to this format.
    EXPECT_EQ(0u, fit.out.find("fit " + data + ": 40 rows, 3 columns (FANN's format, 2 inputs)\n")) << fit.out;
    const Outcome evaluate = RunTrainer("evaluate '" + model_ + "' '" + data + "'");
    ASSERT_EQ(0, evaluate.status) << evaluate.err;
    std::smatch match;
    // Mean absolute error below 0.2 means the 0/1 targets are learned.
    ASSERT_TRUE(std::regex_search(evaluate.out, match, std::regex(R"(\nmae ([0-9.e-]+))"))) << evaluate.out;
    EXPECT_LT(std::stod(match[1].str()), 0.2);
}

TEST_F(DataCommands, ResumedFitEqualsAnUninterruptedOneBitForBit)
{
    const std::string data = Write("training.csv", MadeTable(200, 3));
    // Only the uninterrupted run and the resumed run print a fingerprint. The partial run only has
    // to save its model.
    const std::string common = " --validation 0 --fingerprint";
    const Outcome whole = RunTrainer("fit '" + data + "' --save '" + model_ + "' --epochs 8" + common);
    ASSERT_EQ(0, whole.status) << whole.err;
    const std::string part = folder_ + "/part.model";
    ASSERT_EQ(0, RunTrainer("fit '" + data + "' --save '" + part + "' --epochs 5 --validation 0").status);
    // Resumes from part.model and saves over the same file. The 5 and 3 epochs add up to the whole
    // run's 8.
    const Outcome resumed =
        RunTrainer("fit '" + data + "' --save '" + part + "' --resume '" + part + "' --epochs 3 --fingerprint");
    ASSERT_EQ(0, resumed.status) << resumed.err;
    const std::regex fingerprint("fingerprint [0-9a-f]{16}");
    std::smatch a;
    std::smatch b;
    ASSERT_TRUE(std::regex_search(whole.out, a, fingerprint)) << whole.out;
    ASSERT_TRUE(std::regex_search(resumed.out, b, fingerprint)) << resumed.out;
    // The matched text includes the 16 hex digits, so the two fingerprints must be equal exactly.
    EXPECT_EQ(a.str(), b.str());
}

// Bad data: one line naming the file, the line and the column, status 1,
// and no model written, not even a temporary file.
TEST_F(DataCommands, BadDataIsOneLineStatusOneAndNoFile)
{
    const std::string good = "length,area,kind\n1,2000,a\n2,100,b\n3,50,a\n";
    std::string typo = "a,b,kind\n";
    std::string names = "who,x\n";
    for (int i = 0; i < 20; ++i) {
        typo += std::to_string(i) + "," + (i == 12 ? std::string("four") : std::to_string(i % 3)) + ",k" +
                std::to_string(i % 2) + "\n";
    }
    for (int i = 0; i < 30; ++i) {
        // Thirty distinct names in thirty rows, given as the target with --target 1.
        names += "person" + std::to_string(i) + "," + std::to_string(i) + "\n";
    }
    const struct {
        const char* name;
        std::string text;
        std::string command;  // {data} and {model} stand for the files
        std::string message;  // {data} stands for the data file
    } cases[] = {
        {"not a number", typo, "fit {data} --save {model}",
         "{data} line 14, column 2 (b): 'four' is not a number, where 19 of the column's 20 cells are; mend the "
         "cell, mark it missing (NA), or use --kind 'b=category'"},
        {"typo in a first row", "1,2x,3,high\n4,5,6,low\n", "fit {data} --save {model}",
         "{data} line 1, column 2: '2x' is not a number, while the first row's other cells above numbers are: mend "
         "the cell, or say --header if the first row names the columns"},
        {"missing cell", "a,b,kind\n1,2,x\n3,y\n", "fit {data} --save {model}",
         "{data} line 3: 2 cells, the header has 3"},
        {"extra cell", "a,b,kind\n1,2,x\n3,4,5,y\n", "fit {data} --save {model}",
         "{data} line 3: 4 cells, the header has 3"},
        {"too large", "a,b,kind\n1,1e999,x\n", "fit {data} --save {model}",
         "{data} line 2, column 2 (b): '1e999' is out of range"},
        {"target of names", names, "fit {data} --save {model} --target 1",
         "{data}: the target column 1 (who) has 30 different values in 30 rows: name the target with --target "
         "COLUMN, or --numeric for numbers"},
        {"empty", "", "fit {data} --save {model}", "{data}: the file is empty"},
        {"header only", "a,b,kind\n", "fit {data} --save {model}", "{data}: no data rows, only a header"},
        {"single class", "a,b,kind\n1,2,x\n3,4,x\n", "fit {data} --save {model}",
         "{data}: only one class ('x') in column 3 (kind)"},
        {"no such column", good, "fit {data} --save {model} --target Areas",
         "{data}: --target: no column 'Areas' (the columns: length, area, kind); did you mean 'area'?"},
        {"missing file", "", "fit {data}.missing --save {model}",
         "cannot open {data}.missing: No such file or directory"},
        {"unknown class", "length,area,kind\n1,2,c\n", "evaluate {trained} {data}",
         "{data} line 2, column 3 (kind): the model knows no class 'c'"},
        {"unknown column", "length,width,kind\n1,2,a\n", "evaluate {trained} {data}",
         "{data}: no column 'area', which the model takes as number input"},
        {"too many columns", "1,2,3,4\n", "predict {trained} {data}",
         "{data}: 4 columns, where the model takes 3 (or 2 without its target)"},
        {"a sum overflowing the network", "length,area,kind\n2,2,a\n1e6,2,a\n", "predict {trained} {data}",
         "{data} line 3, column 1 (length): '1e+06' is too far from the training values for the network: its sums "
         "overflow the network's arithmetic (1.22e+06 times the spread from the mean)"},
        {"targets spanning 1e308", "a,t\n1,1e308\n2,-1e308\n3,5\n",
         "fit {data} --save {model} --numeric --validation 0",
         "{data}: column 2 (t): the target's values span more than a double holds"},
        {"decimal comma between commas", good, "fit {data} --save {model} --decimal ,",
         "{data}: the decimal mark ',' is also the delimiter between cells (detected from the first lines): a "
         "fraction could not be told from two cells; name another delimiter or decimal mark"},
        {"a folder", "", "evaluate {folder} {data}", "cannot read {folder}: it is a folder, not a model file"},
        {"1e300 in predict", "length,area,kind\n1,2,a\n1e300,2,a\n", "predict {trained} {data}",
         "{data} line 3, column 1 (length): '1e+300' is too far from the training values for the network: more "
         "than 1e9 times their spread from their mean"},
        {"1e300 in evaluate", "length,area,kind\n1,-1e300,a\n", "evaluate {trained} {data}",
         "{data} line 2, column 2 (area): '-1e+300' is too far from the training values for the network: more "
         "than 1e9 times their spread from their mean"},
    };
    // A model fitted once on the good table, with columns length, area and kind, serves every
    // evaluate and predict case.
    const std::string trained = folder_ + "/trained.model";
    ASSERT_EQ(0, RunTrainer("fit '" + Write("good.csv", good) + "' --save '" + trained + "' --epochs 2").status);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces bad.csv. The "missing file" case points at bad.csv.missing, so the
        // file it names never exists.
        const std::string data = Write("bad.csv", c.text);
        std::string command = c.command;
        // Every occurrence of each placeholder is replaced, searching again from the start after
        // each replacement.
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{data}", data},
                                         {"{model}", model_},
                                         {"{trained}", trained},
                                         {"{folder}", folder_}}) {
            for (std::size_t at; (at = command.find(key)) != std::string::npos;) {
                command.replace(at, key.size(), value);
            }
        }
        // Taken after bad.csv is written, so any file the run adds, such as a model or a temporary
        // file, makes the two listings differ.
        const std::vector<std::string> before = Files();
        const Outcome outcome = RunTrainer(command);
        EXPECT_EQ(1, outcome.status);
        // A failure writes nothing to standard output, only one line to standard error.
        EXPECT_EQ("", outcome.out);
        std::string message = "brelvik-trainer: " + c.message + "\n";
        // Messages only ever hold {data} and {folder}, so only those two are replaced.
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{data}", data}, {"{folder}", folder_}}) {
            for (std::size_t at; (at = message.find(key)) != std::string::npos;) {
                message.replace(at, key.size(), value);
            }
        }
        EXPECT_EQ(message, outcome.err);
        EXPECT_EQ(before, Files());
    }
}

TEST_F(DataCommands, UsageErrorsAreOneLineAndStatusTwo)
{
    const std::string data = Write("d.csv", "a,b,kind\n1,2,x\n");
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"fit " + data, "--save is required\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save m --delimiter ab",
         "--delimiter: one character or \"tab\", not 'ab'\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save m --target 1 --targets 1",
         "--target excludes --targets\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save m --kind a=text",
         "--kind: COLUMN=number, date, category or ignored, not 'a=text'\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save m --decimal ';'", "--decimal: '.' or ',', not ';'\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save m --classes --numeric",
         "--classes excludes --numeric\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save m --hiden 3",
         "unknown option '--hiden'; did you mean '--hidden'?\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save " + data,
         "--save names the data file: " + data + "\nTry 'brelvik-trainer fit --help'"},
        {"predict m", "DATA is required\nTry 'brelvik-trainer predict --help'"},
        {"fit " + data + " --save m --svg ./m",
         "--svg and --save name the same file: m\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save m --seed 0x10",
         "--seed: must be a whole number from 0 to 4294967295, not '0x10'\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save m --epochs 1e3",
         "--epochs: must be a whole number from 1 to 1000000000, not '1e3'\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save m --hidden 32768",
         "--hidden: must be a whole number from 1 to 32767, not '32768'\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save m --rate nan",
         "--rate: must be a number above 0, not 'nan'\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save m --rate 0",
         "--rate: must be a number above 0, not '0'\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save m --rate 1e999",
         "--rate: must be a number above 0, not '1e999'\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save m --validation nan",
         "--validation: must be a number from 0 to 0.5, not 'nan'\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save m --validation 0x0.1p0",
         "--validation: must be a number from 0 to 0.5, not '0x0.1p0'\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save m --patience 0",
         "--patience: must be a whole number from 1 to 1000000000, not '0'\nTry 'brelvik-trainer fit --help'"},
        {"fit " + data + " --save m --tolerance 1",
         "--tolerance: must be a number from 0 to below 1, not '1'\nTry 'brelvik-trainer fit --help'"},
        {"fit '' --save m", "DATA: the file name is empty\nTry 'brelvik-trainer fit --help'"},
        {"predict '' " + data, "MODEL: the file name is empty\nTry 'brelvik-trainer predict --help'"},
        {"--steps 0x10",
         "--steps: must be a whole number from 1 to 2147483647, not '0x10'\nTry 'brelvik-trainer --help'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome outcome = RunTrainer(c.arguments);
        EXPECT_EQ(2, outcome.status);
        EXPECT_EQ("brelvik-trainer: " + c.message + "\n", outcome.err);
    }
}

// No mistake in naming the files, and no failing standard output, replaces a
// file: the model and the plot stay as they were, and nothing else is left.
TEST_F(DataCommands, MistakesLoseNoFile)
{
    const std::string data = Write("d.csv", MadeTable(60, 1));
    const std::string old = folder_ + "/old.model";
    ASSERT_EQ(0, RunTrainer("fit '" + data + "' --save '" + old + "' --epochs 2").status);
    const std::string oldModel = ReadFile(old);
    const std::string plot = Write("plot.svg", "an old plot\n");
    // The link's target is relative, so it resolves to old.model inside the folder.
    std::filesystem::create_symlink("old.model", folder_ + "/link.model");
    const std::string link = folder_ + "/link.model";
    const std::string dotted = folder_ + "/./old.model";
    const std::string usage = "\nTry 'brelvik-trainer fit --help'\n";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        // Writes to /dev/full fail with "No space left on device".
        bool fullDisk;  // standard output to /dev/full
        int status;
        std::string message;
    } cases[] = {
        {"--svg names the --resume model",
         {"fit", data, "--resume", old, "--save", model_, "--svg", old},
         false,
         2,
         "--svg and --resume name the same file: " + old + usage},
        {"--svg names the --resume model through a link",
         {"fit", data, "--resume", old, "--save", model_, "--svg", link},
         false,
         2,
         "--svg and --resume name the same file: " + old + usage},
        {"--svg names the --save model through ./",
         {"fit", data, "--save", old, "--svg", dotted},
         false,
         2,
         "--svg and --save name the same file: " + old + usage},
        {"--svg names the data file",
         {"fit", data, "--save", model_, "--svg", data},
         false,
         2,
         "--svg names the data file: " + data + usage},
        {"--resume names the data file",
         {"fit", data, "--save", model_, "--resume", data},
         false,
         2,
         "--resume names the data file: " + data + usage},
        {"--save names the data file through a link",
         {"fit", link, "--save", old},
         false,
         2,
         "--save names the data file: " + old + usage},
        {"empty --svg", {"fit", data, "--save", old, "--svg", ""}, false, 2, "--svg: the file name is empty" + usage},
        {"empty --resume",
         {"fit", data, "--save", old, "--resume", ""},
         false,
         2,
         "--resume: the file name is empty" + usage},
        {"standard output to a full disk",
         {"fit", data, "--save", old, "--svg", plot, "--epochs", "3"},
         true,
         1,
         "cannot write the standard output: No space left on device\n"},
        {"resumed, standard output to a full disk",
         {"fit", data, "--resume", old, "--save", old, "--epochs", "1"},
         true,
         1,
         "cannot write the standard output: No space left on device\n"},
    };
    // Standard error goes to a separate path, not into folder_, so the before and after listings
    // stay comparable.
    const std::string errPath = TempPath("err");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = Files();
        // Each case gets a fresh descriptor. The parent closes its copy once Start has returned,
        // so only the child holds it.
        const int out = c.fullDisk ? open("/dev/full", O_WRONLY) : open("/dev/null", O_WRONLY);
        const pid_t pid = Start({c.arguments, out, errPath});
        close(out);
        const int status = Wait(pid, 60);
        // Passes only when the child exited normally, not by a signal, with the case's status.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
        EXPECT_EQ("brelvik-trainer: " + c.message, ReadFile(errPath));
        // Whatever went wrong, the old model, the old plot and the folder's listing are unchanged.
        EXPECT_EQ(oldModel, ReadFile(old));
        EXPECT_EQ("an old plot\n", ReadFile(plot));
        EXPECT_EQ(before, Files());
    }
    std::filesystem::remove(errPath);
}

// Numbers with leading zeros are decimal, not octal.
TEST_F(DataCommands, LeadingZerosAreDecimal)
{
    const std::string data = Write("d.csv", MadeTable(60, 1));
    const Outcome fit =
        RunTrainer("fit '" + data + "' --save '" + model_ + "' --epochs 010 --hidden 010 --seed 010 --validation 0");
    ASSERT_EQ(0, fit.status) << fit.err;
    EXPECT_NE(
        std::string::npos,
        fit.out.find("-10-3, TBrelvikDouble (double intermediates), rate 0.5, trained 10 epochs, kept epoch 10\n"))
        << fit.out;
    EXPECT_EQ(10u, fitting::LoadModel(model_).options.seed);
}

// Ctrl+C ends the fit after its epoch and still saves the model, whole.
TEST_F(DataCommands, InterruptedFitSavesWhatWasTrained)
{
    const std::string data = Write("training.csv", MadeTable(2000, 6));
    const std::string outPath = folder_ + "/out.txt";
    const std::string errPath = folder_ + "/err.txt";
    // A file rather than a pipe, so the test can poll what the trainer has written so far.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid =
        Start({{"fit", data, "--save", model_, "--epochs", "1000000", "--validation", "0"}, out, errPath});
    close(out);
    // Polls every 10 ms, for up to 6000 tries, until ten epochs are reported. If that line never
    // comes, the signal is sent anyway and the checks below fail.
    for (int wait = 0; wait < 6000 && ReadFile(outPath).find("\nepoch 10 ") == std::string::npos; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGINT);
    const int status = Wait(pid, 60);
    // Exits with 130 (128 plus SIGINT's number 2) instead of dying by the signal, because the fit
    // handles the first interrupt.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    std::smatch match;
    const std::string err = ReadFile(errPath);
    // The message names two epochs: the one the fit had reached and the one whose model was saved.
    // The saved one must match the model file's trained count.
    ASSERT_TRUE(std::regex_match(err, match,
                                 std::regex("brelvik-trainer: interrupted after epoch [0-9]+: saved the "
                                            "model of epoch ([0-9]+) in .*m\\.model\n")))
        << err;
    EXPECT_EQ(std::stoll(match[1].str()), fitting::LoadModel(model_).trained);
    // Only the data, the two captured streams and the model are left, so no temporary file
    // remains.
    EXPECT_EQ((std::vector<std::string>{"err.txt", "m.model", "out.txt", "training.csv"}), Files());
}

// True while `signal` waits to be delivered to the process `pid`.
bool Pending(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) {
            if ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0) {
                return true;
            }
        }
    }
    return false;
}

// A second Ctrl+C, while the fit finishes its epoch or saves, ends it at once
// and leaves the files as they were: no temporary file, the old model and plot.
TEST_F(DataCommands, SecondInterruptLeavesTheOldFilesAndNoTemporary)
{
    // Epochs of a fraction of a second, long enough for both signals to land in one.
    const std::string data = Write("training.csv", MadeTable(200000, 6));
    const std::string plot = Write("plot.svg", "an old plot\n");
    // An existing model that the interrupted run must not replace.
    Write("m.model", "an old model\n");
    const std::string outPath = folder_ + "/out.txt";
    const std::string errPath = folder_ + "/err.txt";
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = Start({{"fit", data, "--save", model_, "--svg", plot, "--epochs", "1000000", "--validation", "0",
                              "--hidden", "64", "--extended"},
                             out,
                             errPath});
    close(out);
    // Waits until the first epoch is reported, trying every 1 ms for up to 60000 tries, so the
    // interrupt lands during training.
    for (int wait = 0; wait < 60000 && ReadFile(outPath).find("\nepoch 1 ") == std::string::npos; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGINT);
    // Two signals pending at once would be one; the second follows the first's delivery.
    for (int wait = 0; wait < 60000 && Pending(pid, SIGINT); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The second interrupt comes only after the first was delivered, since a standard signal sent
    // while the same one is pending does not queue.
    kill(pid, SIGINT);
    const int status = Wait(pid, 60);
    // Unlike a single interrupt, the process must end by SIGINT itself, with no exit status.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ("an old model\n", ReadFile(model_));
    EXPECT_EQ("an old plot\n", ReadFile(plot));
    EXPECT_EQ((std::vector<std::string>{"err.txt", "m.model", "out.txt", "plot.svg", "training.csv"}), Files());
}

// A table as downloaded: an id, dates, text of few values, gaps, names, and
// a numeric target beside a class.
std::string Harvest(int rows, int seed)
{
    std::string text = "id,date,field,rain_mm,grower,yield_kg,quality\n";
    const char* fields[] = {"north", "south", "river", ""};
    for (int i = 0; i < rows; ++i) {
        // r stays in 0 to 999. Example, i = 0 with seed 1: r = 729, so field 1 ("south"), rain 73,
        // date 2016-10-02, grower 729, and yield 300 + 146 + 60 + 3 = 509, rated "good". Field 3
        // is an empty cell.
        const int r = (i * 7919 + seed * 104729) % 1000;
        const int field = r % 4;
        const double rain = (r * 37) % 100;
        char line[160];
        const double yield = 300.0 + 2.0 * rain + 60.0 * field + (r % 11);
        // Days stop at 28, so every date is valid in every month. Rain becomes "NA" when r is a
        // multiple of 17, and yield is left empty when r is a multiple of 23. The to_string
        // temporaries live until the statement ends, so their c_str pointers stay valid for
        // snprintf.
        std::snprintf(line, sizeof line, "%d,20%02d-%02d-%02d,%s,%s,grower %d,%s,%s\n", i + 1, 15 + r % 8, 1 + r % 12,
                      1 + r % 28, fields[field], r % 17 == 0 ? "NA" : std::to_string(rain).c_str(), r,
                      r % 23 == 0 ? "" : std::to_string(yield).c_str(), yield > 500 ? "good" : "poor");
        text += line;
    }
    return text;
}

TEST_F(DataCommands, MessyTablesTrainWithoutPreparation)
{
    const std::string data = Write("harvest.csv", Harvest(400, 1));
    // The target is named in capitals while the header says yield_kg, and quality is excluded by
    // name.
    const Outcome fit = RunTrainer("fit '" + data + "' --save '" + model_ + "' --target YIELD_KG --ignore quality");
    ASSERT_EQ(0, fit.status) << fit.err;
    // The fit must find the id and the grower names and leave them out itself, and treat the date
    // and field columns by their kind, without being told.
    for (const char* line : {"\ncolumn 6 (yield_kg) is the target: numbers, predicted in the data's units",
                             "\nid        ignored   0       left out (an id:", "\ndate      date      3 ",
                             "\nfield     category  4 ", "\nrain_mm   number    2 ", "\ngrower    ignored   0 ",
                             "\nleft out: id, grower, quality ", "\nheld-out r2 0."}) {
        EXPECT_NE(std::string::npos, fit.out.find(line)) << line << "\n" << fit.out;
    }
    const std::string fresh = Write("fresh.csv", Harvest(50, 2));
    const Outcome evaluate = RunTrainer("evaluate '" + model_ + "' '" + fresh + "'");
    ASSERT_EQ(0, evaluate.status) << evaluate.err;
    std::smatch r2;
    // The rows count is in the forties: of the 50 fresh rows, those without a yield are left out,
    // and standard error says so.
    ASSERT_TRUE(
        std::regex_search(evaluate.out, r2, std::regex(R"(^r2 ([0-9.]+)\nrmse [0-9.]+\nmae [0-9.]+\nrows 4[0-9]\n)")))
        << evaluate.out;
    EXPECT_GT(std::stod(r2[1].str()), 0.8);
    EXPECT_NE(std::string::npos, evaluate.err.find(" rows without a target left out\n")) << evaluate.err;

    // Every row is predicted, with its gaps and a field never seen.
    const std::string odd = Write("odd.csv", "date,field,rain_mm,id,grower\n2020-02-02,lake,,1,x\n,,50,2,y\n");
    const Outcome predict = RunTrainer("predict '" + model_ + "' '" + odd + "'");
    ASSERT_EQ(0, predict.status) << predict.err;
    // A header plus one line per row: no row is dropped for its gaps.
    EXPECT_EQ(3u, Lines(predict.out).size()) << predict.out;
    EXPECT_EQ("yield_kg", Lines(predict.out)[0]);
    EXPECT_EQ("brelvik-trainer: " + odd +
                  ": 1 cell holds a category the model never met in training; it entered "
                  "as all zeros\nbrelvik-trainer: " +
                  odd +
                  ": 1 missing cell in a column that had none in training; "
                  "it entered as the training mean\n",
              predict.err);
}

// pandas' numbered header is a header, and predict gives a row for each row of its input.
TEST_F(DataCommands, NumberedHeaderIsAHeaderAndStandardInputIsRead)
{
    // A header of the numbers 0 to 3 is taken as a header. The target column holds only 2 or 1, so
    // it gives two classes.
    std::string text = "0,1,2,3\n";
    for (int i = 0; i < 120; ++i) {
        text += std::to_string(i % 10) + "," + std::to_string((i * 7) % 5) + "," + std::to_string(i % 3) + "," +
                std::to_string(i % 3 == 0 ? 2 : 1) + "\n";
    }
    const std::string data = Write("numbers.csv", text);
    // "-" as DATA reads standard input, here fed by the shell from the file.
    const Outcome fit = RunTrainer("fit - --save '" + model_ + "' --epochs 5 < '" + data + "'");
    ASSERT_EQ(0, fit.status) << fit.err;
    EXPECT_EQ(0u,
              fit.out.find("fit standard input: 120 rows, 4 columns (comma-separated, a header: its cells are "
                           "the numbers 0 to 3, as pandas names columns; --no-header if it is data)\ncolumn 4 "
                           "(3) is the target: 2 classes (whole numbers of 2 values; --numeric for a numeric "
                           "target)\ncolumns: 3 numbers, each an input scaled to mean 0 and standard deviation 1\n"))
        << fit.out;
    const Outcome predict = RunTrainer("predict '" + model_ + "' '" + data + "'");
    ASSERT_EQ(0, predict.status) << predict.err;
    // 121 lines: the header plus one prediction for each of the 120 rows.
    EXPECT_EQ(121u, Lines(predict.out).size());
}

// Ctrl+C while the data is read ends at once with status 130 and writes nothing.
TEST_F(DataCommands, InterruptWhileReadingEndsAtOnceAndWritesNothing)
{
    const std::string fifo = folder_ + "/endless.csv";
    // A named pipe, so the data never ends while a writer holds it open.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // Opened read-write so the open does not block for lack of a reader. The pipe keeps a writer,
    // so the trainer never sees end of file.
    const int writer = open(fifo.c_str(), O_RDWR);  // a writer that never finishes
    ASSERT_GE(writer, 0);
    // Eight bytes: a header and one row, so the trainer is busy reading rather than stuck at open.
    ASSERT_GT(write(writer, "a,b\n1,2\n", 8), 0);
    const std::string errPath = TempPath("err");
    const int out = open("/dev/null", O_WRONLY);
    const pid_t pid = Start({{"fit", fifo, "--save", model_}, out, errPath});
    close(out);
    // Once the trainer waits in a read of the pipe it is reading, with SIGINT taken over.
    auto reading = [pid] {
        // /proc/PID/wchan names the kernel function the process sleeps in. pipe_read means it is
        // blocked reading the pipe.
        return ReadFile("/proc/" + std::to_string(pid) + "/wchan").find("pipe_read") != std::string::npos;
    };
    for (int wait = 0; wait < 6000 && !reading(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGINT);
    // The writer is closed only after the trainer has ended, so end of file can never be what ends
    // the read.
    const int status = Wait(pid, 10);
    close(writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    EXPECT_EQ("brelvik-trainer: reading " + fifo + " was interrupted; nothing written\n", ReadFile(errPath));
    std::filesystem::remove(errPath);
    // Only the pipe remains: no model, no temporary file. Standard error was removed before the
    // listing.
    EXPECT_EQ((std::vector<std::string>{"endless.csv"}), Files());
}

TEST(DataCommandsHelp, EachSubcommandsHelpEndsWithAnExample)
{
    // The help's last two lines are "Example:" and then an indented command line for that
    // subcommand.
    for (const char* command : {"fit", "evaluate", "predict"}) {
        const Outcome outcome = RunTrainer(std::string(command) + " --help");
        EXPECT_EQ(0, outcome.status);
        const std::vector<std::string> lines = Lines(outcome.out);
        ASSERT_LE(2u, lines.size());
        EXPECT_EQ("Example:", lines[lines.size() - 2]) << outcome.out;
        EXPECT_EQ(0u, lines.back().find(std::string("  brelvik-trainer ") + command + " ")) << lines.back();
    }
}

TEST(DataCommandsHelp, VersionSuggestionsAndNoParserInternals)
{
    const Outcome version = RunTrainer("--version");
    EXPECT_EQ(0, version.status);
    // Version numbers have three dot-separated parts and nothing after them but the newline.
    EXPECT_TRUE(std::regex_match(version.out, std::regex("brelvik-trainer [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.out;
    const Outcome mistyped = RunTrainer("evalute m d");
    EXPECT_EQ(2, mistyped.status);
    EXPECT_EQ("brelvik-trainer: unknown subcommand 'evalute'; did you mean 'evaluate'?\nTry 'brelvik-trainer --help'\n",
              mistyped.err);
    const Outcome top = RunTrainer("--help");
    EXPECT_EQ(0u, top.out.find("Trains a three-layer network on your own table and uses it:\n  brelvik-trainer fit "))
        << top.out;
    for (const char* command : {"fit", "evaluate", "predict"}) {
        const Outcome help = RunTrainer(std::string(command) + " --help");
        // None of these fragments may appear in a subcommand's help text.
        for (const char* internal : {"{false}", "Excludes", "INT", "FLOAT", "TEXT", "[1 - "}) {
            EXPECT_EQ(std::string::npos, help.out.find(internal)) << command << ": " << internal;
        }
    }
}

}  // namespace
}  // namespace brelvik::test
