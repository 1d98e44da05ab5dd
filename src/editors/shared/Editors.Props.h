#pragma once
// The property dialogs of the items of the main window's lists.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QLabel;

// Section properties.
class TFSection : public QDialog {
    Q_OBJECT
public:
    explicit TFSection(QWidget* parent = nullptr);
    // Fills the controls: defaults for a new section of project projectId, or
    // the section sectionId. The type check on OK looks at that project.
    void Iniciar(bool edit, int projectId, int sectionId);
    QString Title() const;
    int Type() const; // IDTIPO
    int State() const;
    int PageBreak() const;
    int PrintTitle() const;
    QString HeadType() const;
    QLineEdit* EdTitulo;
    QComboBox* cbTipo;
    QComboBox* cbHeader;
    QCheckBox* ckVisible;
    QComboBox* cbPageBreak;
    QCheckBox* ckPrintTitle;
    void accept() override;

private:
    bool esEdit = false;
    int m_projectId = 0, m_sectionId = 0;
};

// Shared behaviour of the dialogs with a category.
class TFCategorized : public QDialog {
    Q_OBJECT
public:
    TFCategorized(const QString& categoryTable, QWidget* parent);
    // 0 for no category; creates a category row that does not exist yet.
    int IdCate();
    bool ChangeCat() const { return m_changeCat; }
    // The category name as entered (trimmed).
    QString Category() const;
    QComboBox* cbCate = nullptr;

protected:
    // Creates cbCate. Called by each dialog among its own fields: the
    // category box is made of two widgets, and one made before the fields
    // that precede it in the form could not be given its place in the Tab
    // order after them.
    void makeCategoryBox();
    void fillCategories(int currentId);
    QString m_table;
    bool m_changeCat = false;
};

class TFProject : public TFCategorized {
    Q_OBJECT
public:
    explicit TFProject(QWidget* parent = nullptr);
    // Fills the controls: defaults, or the project projectId.
    void Iniciar(bool edit, int projectId);
    // What was entered.
    int State() const;
    QString Code() const;
    QString Version() const;
    QString Title() const;
    QString Comment() const;
    QString Author() const;
    QComboBox* cbState;
    QLineEdit* EdCode;
    QLineEdit* EdVersion;
    QLineEdit* EdTitulo;
    QPlainTextEdit* MemComent;
    QLineEdit* edAuthor;
};

class TFCode : public TFCategorized {
    Q_OBJECT
public:
    explicit TFCode(QWidget* parent = nullptr);
    // Fills the controls: defaults, or the snippet codeId.
    void Iniciar(bool edit, int codeId);
    // What was entered: the language's index, the name and the address.
    int Language() const;
    QString Title() const;
    QString Url() const;
    QLineEdit* EdTitulo;
    QLineEdit* EdUrl;
    QComboBox* CBTipoCodigo;
    QLabel* lbUrl;
};

class TFDraw : public TFCategorized {
    Q_OBJECT
public:
    explicit TFDraw(QWidget* parent = nullptr);
    // Fills the controls: defaults, or the diagram drawId.
    void Iniciar(bool edit, int drawId);
    QString Title() const;
    QLineEdit* EdTitulo;
};
