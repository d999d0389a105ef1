#pragma once
#include <QList>
#include <QMainWindow>

#include "geo/ParamEstimation.h"
#include "geo/TransformParams.h"
#include "uikit/MessageBoxSink.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;

namespace kestrel::transit {

class SystemEditor;

/// The coordinate-transformation window (坐标转换): source and target systems, the
/// parameter set, and three pages — one point, a batch (file or the project's
/// coordinate table), and the estimate of parameters from common points. It gathers
/// choices and calls the geo core; messages go through the message-box sink.
class TransitWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit TransitWindow(const QString& dbPath = QString(), QWidget* parent = nullptr);

    SystemEditor* sourceEditor() const { return m_source; }
    SystemEditor* targetEditor() const { return m_target; }
    QList<QLineEdit*> pointInputs() const { return m_in; }
    QList<QLineEdit*> pointOutputs() const { return m_out; }
    QPushButton* convertButton() const { return m_convert; }
    QComboBox* modelBox() const { return m_model; }
    QTableWidget* commonTable() const { return m_common; }
    QLabel* rmsLabel() const { return m_rms; }
    /// The parameter set the fields hold.
    geo::TransformParams params() const;
    void setParams(const geo::TransformParams& p);
    /// Loads common points from a file and shows them (the estimate page).
    bool loadCommonPoints(const QString& path);
    /// Runs the estimate with the points ticked in the table.
    bool estimate();
    /// Transforms the point in the input fields.
    bool convertPoint();

private:
    QWidget* buildParams();
    QWidget* buildPointPage();
    QWidget* buildBatchPage();
    QWidget* buildEstimatePage();
    bool prepare(class geo::Transformer& t);
    void updateLabels();
    void runBatch();
    void loadParams();
    void saveParams();

    QString m_dbPath;
    MessageBoxSink m_sink;
    SystemEditor* m_source;
    SystemEditor* m_target;
    QComboBox* m_paramModel;
    QComboBox* m_convention;
    QList<QDoubleSpinBox*> m_values; // dx dy dz rx ry rz ppm
    QList<QLabel*> m_inLabels, m_outLabels;
    QList<QLineEdit*> m_in, m_out;
    QPushButton* m_convert;
    QRadioButton* m_fromFile;
    QLineEdit* m_inFile;
    QLineEdit* m_outFile;
    QCheckBox* m_backToTable;
    QComboBox* m_layout;
    QComboBox* m_separator;
    QComboBox* m_model;
    QTableWidget* m_common;
    QLabel* m_rms;
    QList<geo::CommonPoint> m_points;
    geo::Estimate m_estimate;
};

} // namespace kestrel::transit
