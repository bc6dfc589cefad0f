"""The skin's forms, one module per form, each a FORM element table built
with skin_elements.element. A new form is a new module listed here."""

from forms import widget_gallery

FORMS = [widget_gallery.FORM]
