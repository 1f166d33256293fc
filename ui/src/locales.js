// Every language table, compiled into the page script; none is fetched at run time.
import ar from '../locales/ar.json' with { type: 'json' };
import de from '../locales/de.json' with { type: 'json' };
import en from '../locales/en.json' with { type: 'json' };
import es from '../locales/es.json' with { type: 'json' };
import fr from '../locales/fr.json' with { type: 'json' };
import hi from '../locales/hi.json' with { type: 'json' };
import ja from '../locales/ja.json' with { type: 'json' };
import ko from '../locales/ko.json' with { type: 'json' };
import pl from '../locales/pl.json' with { type: 'json' };
import ru from '../locales/ru.json' with { type: 'json' };
import ur from '../locales/ur.json' with { type: 'json' };

export const TABLES = { ar, de, en, es, fr, hi, ja, ko, pl, ru, ur };
