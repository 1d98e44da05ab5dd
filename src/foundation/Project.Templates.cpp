/*
 * Holds the built-in starting structures of a new project and writes a chosen one into the
 * database. Todas builds the seven templates through make, and each section gets its title, its
 * SECTIONS.IDTIPO number and the heading style h2. Aplica then appends those sections to a project
 * as first-level rows after any it already has, inside one transaction.
 */
#include "foundation/Project.Templates.h"

#include "platform/Formats.h"
#include "platform/Sqlite.h"

#include <optional>

namespace {
// Builds one template from UTF-8 literals, which some titles and descriptions need for letters
// such as ñ. The sections keep the order of secs, and every one gets h2 as its heading style.
TPlantilla make(const char* nombre, const char* descripcion,
                std::initializer_list<std::pair<const char*, int>> secs) {
    TPlantilla p;
    p.Nombre = QString::fromUtf8(nombre);
    p.Descripcion = QString::fromUtf8(descripcion);
    for (const auto& [titulo, tipo] : secs)
        p.Secciones.append({QString::fromUtf8(titulo), tipo, QStringLiteral("h2")});
    return p;
}
} // namespace

// The numbers are SectionType values: 9 the table of contents, 10 the glossary, 7 the
// bibliography, 2 and 3 the functional and non-functional requirements, 4 the use cases, 5 the
// Gantt chart and 0 a normal section. Only the first template has no sections, so choosing it
// makes Aplica insert nothing.
QList<TPlantilla> TPlantillas::Todas() {
    return {
        make("Proyecto vacio", "Sin ninguna seccion. Empiezas de cero.", {}),
        make("Aplicacion de escritorio",
             "Memoria tecnica de un programa de escritorio: arquitectura, requisitos, modelo de datos, "
             "interfaz, "
             "instalacion y pruebas.",
             {{"Indice de contenidos", 9},
              {"Introduccion", 0},
              {"Objetivos", 0},
              {"Alcance", 0},
              {"Arquitectura", 0},
              {"Requisitos funcionales", 2},
              {"Requisitos no funcionales", 3},
              {"Casos de uso", 4},
              {"Modelo de datos", 0},
              {"Interfaz de usuario", 0},
              {"Seguridad", 0},
              {"Instalacion y despliegue", 0},
              {"Pruebas", 0},
              {"Glosario", 10},
              {"Bibliografia", 7}}),
        make(
            "Aplicacion web",
            "Añade a lo anterior el modelo cliente-servidor, la autenticacion y los servicios que consume la "
            "aplicacion.",
            {{"Indice de contenidos", 9},
             {"Introduccion", 0},
             {"Objetivos", 0},
             {"Alcance", 0},
             {"Arquitectura", 0},
             {"Modelo cliente-servidor", 0},
             {"Requisitos funcionales", 2},
             {"Requisitos no funcionales", 3},
             {"Casos de uso", 4},
             {"Modelo de datos", 0},
             {"Servicios y API", 0},
             {"Autenticacion y autorizacion", 0},
             {"Interfaz de usuario", 0},
             {"Despliegue", 0},
             {"Pruebas", 0},
             {"Glosario", 10},
             {"Bibliografia", 7}}),
        make("API REST", "Centrada en los recursos, los endpoints, los codigos de respuesta y los errores.",
             {{"Indice de contenidos", 9},
              {"Introduccion", 0},
              {"Objetivos", 0},
              {"Arquitectura", 0},
              {"Modelo de datos", 0},
              {"Recursos y endpoints", 0},
              {"Formatos de peticion y respuesta", 0},
              {"Codigos de estado y errores", 0},
              {"Autenticacion", 0},
              {"Limites de uso y rendimiento", 0},
              {"Versionado", 0},
              {"Ejemplos de uso", 0},
              {"Pruebas", 0},
              {"Glosario", 10}}),
        make("Base de datos",
             "Documentacion de un modelo de datos: entidades, relaciones, indices, integridad y migraciones.",
             {{"Indice de contenidos", 9},
              {"Introduccion", 0},
              {"Alcance", 0},
              {"Modelo conceptual", 0},
              {"Modelo logico", 0},
              {"Diccionario de datos", 0},
              {"Relaciones e integridad", 0},
              {"Indices y rendimiento", 0},
              {"Vistas y procedimientos", 0},
              {"Migraciones", 0},
              {"Copias de seguridad", 0},
              {"Glosario", 10}}),
        make("Libreria o componentes",
             "Para documentar codigo que van a usar otros: instalacion, API publica, ejemplos y "
             "compatibilidad.",
             {{"Indice de contenidos", 9},
              {"Introduccion", 0},
              {"Instalacion", 0},
              {"Primeros pasos", 0},
              {"Arquitectura interna", 0},
              {"API publica", 0},
              {"Ejemplos de uso", 0},
              {"Compatibilidad y dependencias", 0},
              {"Historial de versiones", 0},
              {"Licencia", 0},
              {"Glosario", 10}}),
        make(
            "Proyecto academico / TFG",
            "Estructura de memoria academica, con estado del arte, planificacion, resultados y conclusiones.",
            {{"Indice de contenidos", 9},
             {"Resumen", 0},
             {"Introduccion", 0},
             {"Objetivos", 0},
             {"Estado del arte", 0},
             {"Metodologia", 0},
             {"Planificacion", 5},
             {"Analisis", 0},
             {"Requisitos funcionales", 2},
             {"Requisitos no funcionales", 3},
             {"Casos de uso", 4},
             {"Diseño", 0},
             {"Implementacion", 0},
             {"Pruebas", 0},
             {"Resultados", 0},
             {"Conclusiones", 0},
             {"Lineas futuras", 0},
             {"Glosario", 10},
             {"Bibliografia", 7}}),
    };
}

int TPlantillas::Aplica(SqlDatabase* aConexion, int aIdProyecto, const TPlantilla& aPlantilla) {
    // Nothing is written and 0 is returned for a missing or closed connection, a project number
    // below 1 or a template with no sections.
    if (!aConexion || !aConexion->isOpen() || aIdProyecto <= 0 || aPlantilla.Secciones.isEmpty()) return 0;
    const QString id = QString::number(aIdProyecto);
    // MAX is NULL when the project has no sections, so numbering starts at 1. Otherwise it follows
    // the highest POSIT: existing positions 1 to 4 give the new sections 5, 6 and so on.
    const QVariant max = aConexion->scalar("SELECT MAX(POSIT) FROM SECTIONS WHERE IDPROJECT = " + id);
    int p = max.isNull() ? 1 : max.toInt() + 1;
    // All sections or none: a failure leaves the project as it was.
    std::optional<SqlTransaction> tx;
    // A transaction is opened here only when none is open. Inside a caller's transaction the
    // inserts join it, and that caller's commit or rollback decides them.
    if (!aConexion->inTransaction()) tx.emplace(*aConexion);
    // Every inserted row gets the same modification time. The 15 significant digits keep the
    // fraction of the day, which the default precision of 6 digits would round away.
    const QString now = QString::number(Clock::nowDays(), 'g', 15);
    int count = 0;
    for (const TSeccionPlantilla& s : aPlantilla.Secciones) {
        // Each row is first-level (IDPARENT 0), with STATE 1, no page break, its title printed and
        // empty HTML. The two texts go through sqlQuote, while the numbers are formatted from
        // integers.
        aConexion->exec(
            "INSERT INTO SECTIONS (IDPROJECT,IDPARENT,IDTIPO,STATE,NAME,POSIT,PAGEBREAK,PRINTTITLE,HTML,"
            "DATEMOD,HEADSTYLE) VALUES (" +
            id + ",0," + QString::number(s.Tipo) + ",1," + sqlQuote(s.Titulo) + "," + QString::number(p) +
            ",0,1,''," + now + "," + sqlQuote(s.Nivel) + ")");
        ++p;
        ++count;
    }
    // Commits only a transaction opened here; count then equals the number of template sections.
    if (tx) tx->commit();
    return count;
}
