#pragma once
// The one date field of the program: every date, date-time and time box of the
// editors and pages is made here, so that they all take a date the same way.

class QDateTimeEdit;
class QString;

namespace DateField {

// Makes `edit` the program's date field, shown with `format` ("dd/MM/yyyy",
// "dd/MM/yyyy HH:mm", "HH:mm:ss"...): a calendar pop-up when it holds a date;
// a date typed as it is written, "20/03/2027 10:30" or "20032027" (a separator
// typed right after a full part, which has already moved on to the next one,
// only confirms that part); a click into the field selects the part clicked,
// so that digits typed replace it, and a date typed over the whole text
// selected starts at its first part; the first digit typed after the caret
// was moved (Home, End, the arrows) replaces the part the caret stands in,
// and a date typed there with its separators ("05/06/1997", "09:15") is
// taken from the part its separators belong to, wherever the caret stood;
// a field showing its special text ("Sin fecha") takes a typed date from its
// first part, or from its year after End (a year alone gives that year of
// today's date); and a width that shows its whole text.
// Called once its range and special text are set (they decide the width).
void Setup(QDateTimeEdit* edit, const QString& format);

} // namespace DateField
