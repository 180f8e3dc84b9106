#pragma once

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QtGlobal>

#include <climits>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace zelvane {

class PDFCancel;
class PDFFunctionReader;

// A PDF function (sampled, exponential, stitching or PostScript calculator)
// evaluated as poppler evaluates it: inputs clipped to its domain, outputs
// to its range, a calculator that fails leaving zeros.
class PDFFunction {
public:
    virtual ~PDFFunction() = default;
    int inputCount() const { return int(m_domain.size() / 2); }
    int outputCount() const { return m_outputs; }
    // `in` holds at least inputCount() values (at most
    // PDFFunctionReader::kMostInputs); `out` gets outputCount().
    void evaluate(const double* in, double* out) const;
    // The most work one evaluation takes, in steps of a calculator (a
    // stitching function evaluates one of its parts).
    qint64 cost() const { return m_cost; }
    // The levels of functions nested inside this one.
    int height() const { return m_height; }
    // The function objects a reader that reads every part anew (as poppler
    // does) builds for this one: a stitching function naming one function
    // twice builds it twice.
    qint64 treeSize() const { return m_treeSize; }

protected:
    friend class PDFFunctionReader;
    PDFFunction() = default;
    virtual void transform(const double* in, double* out) const = 0;

    std::vector<double> m_domain;
    // Empty when the function states none.
    std::vector<double> m_range;
    int m_outputs = 0;
    qint64 m_cost = 1;
    int m_height = 0;
    qint64 m_treeSize = 1;
};

// Reads the functions of one document. A function named by reference is
// read once, however many shadings or stitching functions name it: reading
// a function costs its data, naming one already read a step. What a
// drawing does with a function (building its tree, evaluating it) is
// bounded drawing by drawing (kMostDrawingWork), not taken from the budget.
// Once the budget is spent, or the cancel set, nothing more is read.
class PDFFunctionReader {
public:
    // What reading a document's functions may cost: 64 MB of their data.
    static constexpr qint64 kBudget = 64LL * 1024 * 1024;
    // The most one drawing may ask of a function: building its tree and
    // evaluating it, about a second.
    static constexpr qint64 kMostDrawingWork = 64LL * 1024 * 1024;
    // The inputs a function may take, as many as poppler allows.
    static constexpr int kMostInputs = 32;

    explicit PDFFunctionReader(qint64 budget = kBudget, const PDFCancel* cancel = nullptr);

    // Nothing for a function that cannot be read, whose data is larger than
    // anything drawn needs, or that the budget left cannot pay for.
    std::shared_ptr<const PDFFunction> read(QPDFObjectHandle function);
    // The same for a function nested `depth` levels inside another.
    std::shared_ptr<const PDFFunction> read(QPDFObjectHandle function, int depth);

    // A function poppler reads anew, building every object of its tree
    // (kObjectUnits each), and evaluates `evaluations` times in one drawing:
    // read here (once per document). Nothing when it cannot be read, or
    // when one such drawing costs more than kMostDrawingWork.
    std::shared_ptr<const PDFFunction> readForUse(QPDFObjectHandle function, double evaluations);
    // What one drawing that evaluates `function` `evaluations` times costs
    // poppler.
    static double drawingWork(const PDFFunction& function, double evaluations);
    // What building one function object costs poppler, in steps of a
    // calculator: its memory above all.
    static constexpr qint64 kObjectUnits = 256;

    // Takes `units` of work from the budget; false, taking nothing, when
    // fewer are left or the reading was cancelled.
    bool spend(double units);
    bool cancelled() const;
    qint64 left() const { return m_left; }
    // The same for the functions evaluated here, as the import draws in
    // advance what poppler could not (a budget of its own, as large, so
    // that it never leaves a function unread).
    bool spendEvaluating(double units);
    qint64 evaluatingLeft() const { return m_evaluatingLeft; }
    // Function objects read from the file (each read anew counts).
    qint64 objectsRead() const { return m_objectsRead; }

private:
    std::shared_ptr<const PDFFunction> readAnew(QPDFObjectHandle function, int depth);

    struct Known {
        std::shared_ptr<const PDFFunction> function;
        // The shallowest depth it failed to read at (INT_MAX: never).
        int failsFrom = INT_MAX;
    };
    qint64 m_left;
    qint64 m_evaluatingLeft;
    const PDFCancel* m_cancel;
    qint64 m_objectsRead = 0;
    std::map<QPDFObjGen, Known> m_known;
    // Functions being read, which a function inside them cannot name.
    std::set<QPDFObjGen> m_reading;
};

}  // namespace zelvane
