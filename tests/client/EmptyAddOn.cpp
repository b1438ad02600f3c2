// A loadable image that is no desknote add-on: it exports nothing that
// desknote looks for.

extern "C" {
int desknote_empty_add_on = 1;
}
