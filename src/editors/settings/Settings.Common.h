#pragma once
// What the settings dialogs and designers return from exec().
//
// mrOk: something was stored or is returned (QDialog::Accepted); mrIgnore:
// accepted without a change; mrCancel: cancelled (QDialog::Rejected).
enum TModalResult { mrCancel = 0, mrOk = 1, mrIgnore = 5 };
