// make_export DOCS OUTPUT
//
// Writes a made-up bibliographic export of DOCS documents to OUTPUT, shaped
// like the exports talvoren converts: a header line, then one line per
// document with the authors (no commas), the affiliations in double quotes
// separated by "; ", the title in quotes, the year and the source, every line
// ended by CR LF. The text is UTF-8 with accented letters, US and Canadian
// addresses carry a state or province, a few thousand distinct cities occur
// with a skew towards the big ones, and now and then a city or country comes
// in capitals. The generator has its own random numbers and no floating
// point, so the same DOCS give the same bytes on every machine.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  // Every generator started from the same seed yields the same sequence, and that is what keeps
  // the output identical across machines. main seeds one instance and passes it by reference
  // everywhere.
  explicit Random(std::uint64_t seed) : state_(seed) {}

  // Advances the state by a fixed odd step and mixes the result with shifts, xors and multiplies.
  // All of the arithmetic is unsigned 64-bit, so the wrap-around is defined and the same on every
  // platform.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // REQUIRES: n > 0. A value in [0, n).
  std::uint32_t below(std::uint32_t n) {
    // Maps the top 32 bits h of a draw to floor(h * n / 2^32), which stays under n because h <
    // 2^32. The product fits in 64 bits since both factors are under 2^32. For example, h = 2^31
    // and n = 10 give 5.
    return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
  }

  // True with probability 1 in n.
  bool one_in(std::uint32_t n) { return below(n) == 0; }

  // A value in [0, n) that favours small values strongly: the first entries
  // of a list come up far more often than the last, like big cities do.
  std::uint32_t skewed(std::uint32_t n) { return below(below(below(n) + 1) + 1); }

  // Returns a uniform element. The vector must not be empty, because below needs a positive bound.
  // The size is cast to 32 bits, and every list here fits.
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[below(static_cast<std::uint32_t>(items.size()))];
  }

 private:
  // This is the whole generator state, and each call to next changes it. Any added, removed or
  // reordered draw anywhere in the program therefore shifts every later byte of the output.
  std::uint64_t state_;
};

// Selects which unit and institution wordings a country uses. kEnglish makes unit_name and
// institution_name fall through to their English forms.
enum class Language { kEnglish, kGerman, kFrench, kSpanish, kPortuguese, kNordic };

// One row of the static country table: weight drives weighted_country, and the city lists feed
// build_countries.
struct CountryData {
  // Written after the city and region of each affiliation, and now and then raised to capitals.
  const char* name;
  std::uint32_t weight;  // share of affiliations
  Language language;
  // Well-known cities first, most frequent first; "City|ST" where the
  // country's addresses carry a state or province.
  std::vector<const char*> cities;
  // Made-up cities are every front joined with every back.
  std::vector<const char*> fronts;
  // Each back is appended directly to each front, so a front ending in a letter joins into one
  // word, as "Spring" + "field" gives "Springfield".
  std::vector<const char*> backs;
  std::vector<const char*> regions;  // states or provinces, else empty
};

// Built once, on the first call, as a function-local static. This keeps the CountryData addresses
// stored in Country::data valid for the whole run.
const std::vector<CountryData>& countries() {
  static const std::vector<CountryData> data = {
      {"United States", 260, Language::kEnglish,
       {"Cambridge|MA", "Stanford|CA", "Berkeley|CA", "New York|NY", "Boston|MA",
        "Pasadena|CA", "Los Angeles|CA", "Chicago|IL", "Ann Arbor|MI", "Seattle|WA",
        "Princeton|NJ", "Ithaca|NY", "Urbana|IL", "Madison|WI", "Austin|TX",
        "Houston|TX", "Baltimore|MD", "Philadelphia|PA", "Pittsburgh|PA", "Atlanta|GA",
        "Boulder|CO", "New Haven|CT", "Durham|NC", "Chapel Hill|NC", "Minneapolis|MN",
        "Salt Lake City|UT", "Gainesville|FL", "Tucson|AZ", "Portland|OR", "Columbus|OH",
        "Nashville|TN", "St. Louis|MO", "Iowa City|IA", "Lawrence|KS", "Los Alamos|NM",
        "Oak Ridge|TN", "Livermore|CA", "Argonne|IL", "Upton|NY", "Springfield|IL",
        "Springfield|MA", "Springfield|MO", "Cambridge|MD", "Portland|ME"},
       {"Spring", "Green", "Oak", "Lake", "Fair", "Mill", "Cedar", "Maple", "River",
        "Clear", "Brook", "Elm", "Glen", "Red", "West", "North", "Pine", "Ash",
        "Stone", "Bay", "Rock", "Silver", "Wood", "Haven", "Mount"},
       {"field", "ville", "dale", "wood", "view", "ton", " Rapids", "port", "side",
        "water", "land", " Falls", " Springs", " Hills", "burg", "mont", " City",
        "ford", " Heights", "brook", " Park", " Grove", " Junction", "crest"},
       {"AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID",
        "IL", "IN", "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS",
        "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK",
        "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV",
        "WI", "WY"}},
      {"China", 150, Language::kEnglish,
       {"Beijing", "Shanghai", "Hefei", "Nanjing", "Wuhan", "Guangzhou", "Hangzhou",
        "Chengdu", "Xi'an", "Harbin", "Tianjin", "Shenzhen", "Changsha", "Lanzhou"},
       {"Xin", "Jin", "Tai", "Hai", "Nan", "Bei", "Dong", "Qing", "Chang", "Fu",
        "Yi", "Zhen", "Lin", "Bao"},
       {"yang", "zhou", "an", "ning", "hai", "shan", "de", "cheng", "jiang", "xi",
        "men", "tan"},
       {}},
      {"Germany", 90, Language::kGerman,
       {"Berlin", "München", "Hamburg", "Heidelberg", "Göttingen", "Köln",
        "Frankfurt am Main", "Tübingen", "Jülich", "Garching", "Mainz", "Dresden",
        "Karlsruhe", "Aachen", "Stuttgart", "Bonn", "Münster", "Würzburg", "Leipzig",
        "Düsseldorf", "Freiburg", "Jena", "Potsdam", "Erlangen", "Saarbrücken",
        "Lübeck", "Regensburg", "Mülheim an der Ruhr", "Garching bei München"},
       {"Ober", "Unter", "Neu", "Alt", "Groß", "Klein", "Hoch", "Schön", "Mühl",
        "Königs", "Rosen", "Wald", "Ham", "Lin", "Dürr", "Brüh", "Fürsten", "Bären"},
       {"hausen", "heim", "burg", "dorf", "stadt", "bach", "brück", "feld", "ingen",
        "au", "rode", "münde", "höhe", "berg"},
       {}},
      {"United Kingdom", 70, Language::kEnglish,
       {"London", "Cambridge", "Oxford", "Edinburgh", "Manchester", "Glasgow",
        "Bristol", "Leeds", "Didcot", "Durham", "St Andrews", "Southampton"},
       {"Ash", "Brad", "Chel", "Kings", "Mil", "Nor", "Wal", "Wey", "Stan", "Ather",
        "Wor", "Dun"},
       {"ford", "ton", "ham", "bury", "wick", "mouth", "field", "ley", "chester",
        "stow"},
       {}},
      {"Japan", 60, Language::kEnglish,
       {"Tokyo", "Kyoto", "Tsukuba", "Osaka", "Sendai", "Nagoya", "Sapporo",
        "Fukuoka", "Kobe", "Hiroshima"},
       {"Higashi", "Nishi", "Kami", "Shimo", "Naka", "Kita", "Minami", "Oka",
        "Taka"},
       {"matsu", "yama", "kawa", "shima", "saki", "hara", "moto", "zawa", "ta"},
       {}},
      {"France", 60, Language::kFrench,
       {"Paris", "Grenoble", "Lyon", "Orsay", "Toulouse", "Gif-sur-Yvette",
        "Marseille", "Palaiseau", "Strasbourg", "Montpellier", "Nancy",
        "Besançon", "Orléans", "Saint-Étienne", "Nîmes", "Caen"},
       {"Saint-", "Mont", "Château", "Ville", "Beau", "Val", "Bourg", "Pont-",
        "Roche", "Fontaine"},
       {"fort", "mesnil", "neuve", "ville", "lieu", "Rémy", "Genès", "fleur",
        "bléau", "Hélène"},
       {}},
      {"Canada", 45, Language::kEnglish,
       {"Toronto|ON", "Montreal|QC", "Vancouver|BC", "Montréal|QC", "Ottawa|ON",
        "Waterloo|ON", "Calgary|AB", "Edmonton|AB", "Québec|QC", "Halifax|NS",
        "Winnipeg|MB", "Hamilton|ON", "Kingston|ON", "London|ON", "Saskatoon|SK",
        "Victoria|BC", "Sherbrooke|QC", "Trois-Rivières|QC", "St. John's|NL"},
       {"Mont", "Val", "Beau", "Lac", "Rivière-", "Pointe-", "Belle", "Port ",
        "North ", "Fort ", "Grand "},
       {"ville", "mont", "fort", "lieu", "Bay", "Creek", "Prairie", "Lake", "Élie"},
       {"ON", "QC", "BC", "AB", "MB", "SK", "NS", "NB", "NL", "PE"}},
      {"Italy", 45, Language::kEnglish,
       {"Rome", "Milan", "Bologna", "Padova", "Pisa", "Torino", "Napoli",
        "Frascati", "Trieste", "Firenze", "Roma", "Milano"},
       {"Monte", "Castel", "San ", "Borgo", "Villa", "Porto", "Santa ", "Pieve "},
       {"franco", "nuovo", "rotondo", "vecchio", "fiore", "lungo", "Nicolò", "Maria"},
       {}},
      {"Spain", 40, Language::kSpanish,
       {"Madrid", "Barcelona", "València", "Sevilla", "Granada", "Salamanca",
        "Zaragoza", "A Coruña", "Logroño", "Bilbao", "Cádiz", "Córdoba", "León"},
       {"San ", "Villa", "Torre", "Cas", "Al", "Mon", "Peña", "Puerto ", "Fuen"},
       {"real", "franca", "labrada", "tejón", "carral", "ferrol", "baños", "llana",
        "Martín"},
       {}},
      {"India", 35, Language::kEnglish,
       {"New Delhi", "Mumbai", "Bangalore", "Bengaluru", "Chennai", "Kolkata",
        "Kanpur", "Pune", "Hyderabad"},
       {"Raj", "Chandi", "Hari", "Nag", "Ahmed", "Sri", "Jai", "Kol"},
       {"pur", "garh", "abad", "nagar", "kota", "ganj"},
       {}},
      {"Netherlands", 30, Language::kEnglish,
       {"Amsterdam", "Utrecht", "Leiden", "Delft", "Groningen", "Eindhoven",
        "Nijmegen", "De Bilt", "Wageningen", "Rotterdam", "Enschede", "Bilthoven",
        "Maastricht"},
       {"Noord", "Zuid", "Oost", "West", "Hoog", "Groot", "Sint-", "Ouder"},
       {"wijk", "dam", "dijk", "veen", "horst", "broek", "hoven", "rade"},
       {}},
      {"Switzerland", 25, Language::kGerman,
       {"Zürich", "Geneva", "Lausanne", "Basel", "Bern", "Villigen", "Dübendorf",
        "Zurich", "Genève"},
       {"Ober", "Nieder", "Wil", "Rüti", "Küs", "Hinter"},
       {"dorf", "wil", "ikon", "bach", "nacht", "matt"},
       {}},
      {"Sweden", 25, Language::kNordic,
       {"Stockholm", "Uppsala", "Lund", "Göteborg", "Linköping", "Umeå", "Luleå",
        "Gothenburg", "Örebro", "Malmö", "Västerås"},
       {"Väst", "Öst", "Norr", "Söder", "Sjö", "Bjärn", "Hälle", "Kåre", "Ånge"},
       {"by", "köping", "hamn", "ås", "vik", "sund", "berg", "torp", "fors"},
       {}},
      {"Australia", 25, Language::kEnglish,
       {"Sydney", "Melbourne", "Canberra", "Brisbane", "Perth", "Adelaide",
        "Hobart", "Clayton"},
       {"Wal", "Bel", "Cool", "Mur", "Kal", "Tar", "Wol"},
       {"longong", "grave", "angatta", "rumbidgee", "goorlie", "ree"},
       {}},
      {"Norway", 20, Language::kNordic,
       {"Oslo", "Trondheim", "Bergen", "Tromsø", "Stavanger", "Ås", "Bodø",
        "Kristiansand"},
       {"Bjørn", "Hø", "Lø", "Sand", "Fjell", "Å", "Skå", "Lille", "Stor"},
       {"vik", "dal", "ås", "nes", "sund", "fjord", "øy", "stad", "berg"},
       {}},
      {"Denmark", 20, Language::kNordic,
       {"Copenhagen", "Aarhus", "Kongens Lyngby", "Odense", "Aalborg", "Roskilde",
        "København", "Århus"},
       {"Hø", "Næst", "Skæl", "Ring", "Frede", "Hjør", "Ry", "Sø"},
       {"by", "rup", "lev", "sted", "købing", "holm", "borg"},
       {}},
      {"Finland", 18, Language::kNordic,
       {"Helsinki", "Espoo", "Turku", "Oulu", "Tampere", "Jyväskylä", "Kuopio"},
       {"Järven", "Kesk", "Mänt", "Hämeen", "Lahti", "Savon", "Kokko"},
       {"pää", "linna", "lahti", "joki", "salo", "niemi", "harju"},
       {}},
      {"Austria", 18, Language::kGerman,
       {"Vienna", "Wien", "Graz", "Innsbruck", "Salzburg", "Linz", "Leoben",
        "Klagenfurt"},
       {"St. Pölten ", "Wiener ", "Bad ", "Maria ", "Klein"},
       {"Neustadt", "Hofen", "Zell", "Gleichenberg", "Ischl", "Enzersdorf"},
       {}},
      {"Poland", 18, Language::kEnglish,
       {"Warsaw", "Kraków", "Wrocław", "Łódź", "Poznań", "Gdańsk", "Toruń",
        "Lublin", "Warszawa"},
       {"Biała ", "Nowy ", "Stary ", "Zielona ", "Sko", "Żyr", "Gło", "Chorzo"},
       {"Podlaska", "Sącz", "Góra", "wice", "ów", "gów", "sław"},
       {}},
      {"South Korea", 18, Language::kEnglish,
       {"Seoul", "Daejeon", "Pohang", "Busan", "Suwon", "Gwangju"},
       {"Cheong", "Gim", "Yeo", "Chun", "An", "Mok", "Won"},
       {"ju", "san", "cheon", "po", "yang", "hae"},
       {}},
      {"Brazil", 18, Language::kPortuguese,
       {"São Paulo", "Rio de Janeiro", "Campinas", "Belo Horizonte", "Porto Alegre",
        "São Carlos", "Florianópolis", "Brasília", "Niterói"},
       {"São ", "Santa ", "Nova ", "Ribeirão ", "Campo ", "Foz do "},
       {"José", "Preto", "Grande", "Iguaçu", "Lagoa", "Bento", "Friburgo"},
       {}},
      {"Russian Federation", 15, Language::kEnglish,
       {"Moscow", "Novosibirsk", "Saint Petersburg", "Dubna", "Protvino", "Troitsk"},
       {"Novo", "Krasno", "Zele", "Belo", "Kras", "Yeka"},
       {"gorsk", "yarsk", "nogorsk", "dar", "terinburg", "zavodsk"},
       {}},
      {"Turkey", 12, Language::kEnglish,
       {"Ankara", "Istanbul", "İstanbul", "İzmir", "Eskişehir", "Bursa", "Trabzon"},
       {"Kara", "Ak", "Göl", "Çam", "Kır", "Yeşil", "Sarı"},
       {"köy", "şehir", "dağ", "pınar", "ova", "su", "kale"},
       {}},
      {"Czech Republic", 12, Language::kEnglish,
       {"Prague", "Brno", "Ostrava", "Olomouc", "Plzeň", "České Budějovice", "Praha"},
       {"Horní ", "Dolní ", "Nové ", "Staré ", "Kostel"},
       {"Město", "Hradiště", "Žďár", "Ves", "ec"},
       {}},
      {"Portugal", 10, Language::kPortuguese,
       {"Lisboa", "Porto", "Coimbra", "Braga", "Aveiro", "Évora"},
       {"Vila ", "São ", "Póvoa de ", "Torres "},
       {"Nova", "Verde", "Real", "Velha", "Varzim"},
       {}},
      {"Mexico", 10, Language::kSpanish,
       {"Mexico City", "Ciudad de México", "Guadalajara", "Monterrey", "Puebla",
        "Querétaro", "Mérida"},
       {"San ", "Santa ", "Villa ", "Ciudad "},
       {"Andrés", "Lucía", "Juárez", "Obregón", "Victoria"},
       {}},
      {"Chile", 8, Language::kSpanish,
       {"Santiago", "Valparaíso", "Concepción", "Temuco", "Antofagasta"},
       {"Puerto ", "Villa ", "Los "},
       {"Montt", "Alemana", "Ángeles", "Natales"},
       {}},
      {"Hungary", 8, Language::kEnglish,
       {"Budapest", "Debrecen", "Szeged", "Pécs", "Győr"},
       {"Szent", "Kis", "Nagy", "Bala"},
       {"endre", "kőrös", "várad", "tonfüred"},
       {}},
      {"Iceland", 4, Language::kNordic,
       {"Reykjavík", "Akureyri", "Hafnarfjörður", "Kópavogur"},
       {"Garða", "Mos", "Sel"},
       {"bær", "fellsbær", "foss"},
       {}},
  };
  return data;
}

// A city split from its optional region; an affiliation prints ", region" only when the region is
// non-empty.
struct Place {
  std::string city;
  std::string region;  // "MA", "ON"; empty outside the United States and Canada
};

struct Country {
  // Points into the static table returned by countries() and never owns it.
  const CountryData* data;
  std::vector<Place> places;  // well-known first, then made-up ones in shuffled order
};

// Makes one Country per table row, in table order, so index i here matches index i of countries(),
// which weighted_country relies on. All draws here happen before any document, in a fixed order:
// one region per made-up place where the country has regions, then the shuffle of each country's
// made-up places.
std::vector<Country> build_countries(Random& random) {
  std::vector<Country> result;
  for (const CountryData& data : countries()) {
    Country country{&data, {}};
    // "Boston|MA" splits at the bar into city "Boston" and region "MA". An entry without a bar
    // keeps an empty region.
    for (std::string_view city : data.cities) {
      std::size_t bar = city.find('|');
      if (bar == std::string_view::npos) {
        country.places.push_back({std::string(city), {}});
      } else {
        country.places.push_back(
            {std::string(city.substr(0, bar)), std::string(city.substr(bar + 1))});
      }
    }
    // For the United States this yields 25 fronts times 24 backs, 600 made-up places after the 44
    // known ones.
    std::vector<Place> made_up;
    for (const char* front : data.fronts) {
      for (const char* back : data.backs) {
        std::string region;
        // The region is drawn from the country's list, so a made-up city pairs with an arbitrary
        // state or province. The draw comes before the name is built and is part of the fixed
        // sequence.
        if (!data.regions.empty()) region = random.pick(data.regions);
        std::string city = std::string(front) + back;
        // "San " + "real" reads "San Real": a back after a word break starts a word.
        std::size_t joint = std::strlen(front);
        char last = front[joint - 1];
        // Only a lowercase ASCII letter is raised, so "Rivière-" + "ville" gives "Rivière-Ville".
        // A back that starts with a capital or a multi-byte letter, like "Élie", stays as it is.
        if ((last == ' ' || last == '-') && city[joint] >= 'a' && city[joint] <= 'z') {
          city[joint] = static_cast<char>(city[joint] - 'a' + 'A');
        }
        made_up.push_back({city, region});
      }
    }
    // Fisher-Yates with our own numbers; the standard shuffle may differ
    // between libraries.
    for (std::size_t i = made_up.size(); i > 1; --i) {
      // j is uniform in [0, i), and i counts down to 2, so the last swap decides the order of the
      // first two entries. Without the shuffle, the made-up places that skewed favours would all
      // share the country's first front.
      std::size_t j = random.below(static_cast<std::uint32_t>(i));
      std::swap(made_up[i - 1], made_up[j]);
    }
    // Known cities come first, so skewed, which favours low indices, picks them most often. The
    // made-up ones fill the long tail that yields thousands of distinct cities.
    country.places.insert(country.places.end(), made_up.begin(), made_up.end());
    result.push_back(std::move(country));
  }
  return result;
}

// English field names, used with English units in every country whenever unit_name picks the
// English form.
const std::vector<const char*> kFields = {
    "Physics", "Chemistry", "Mathematics", "Computer Science", "Biology",
    "Geosciences", "Materials Science", "Electrical Engineering",
    "Mechanical Engineering", "Astronomy", "Medicine", "Economics",
    "Environmental Science", "Biochemistry", "Neuroscience", "Statistics",
    "Civil Engineering", "Chemical Engineering", "Plant Sciences",
    "Marine Sciences", "Atmospheric Sciences", "Information Technology",
    "Molecular Medicine", "Earth and Planetary Sciences", "Applied Physics",
    "Nuclear Physics", "Theoretical Physics", "Condensed Matter Physics"};
const std::vector<const char*> kUnitsEnglish = {
    "Department of ", "Institute of ", "School of ", "Faculty of ",
    "Laboratory of ", "Division of ", "Centre for ", "Center for "};
// Each language pairs a unit list with a field list. unit_name joins one entry from each, and
// every unit ends in the space that separates it from the field.
const std::vector<const char*> kFieldsGerman = {
    "Physik", "Chemie", "Mathematik", "Informatik", "Biologie",
    "Geowissenschaften", "Werkstoffwissenschaften", "Elektrotechnik",
    "Maschinenbau", "Astronomie", "Medizin", "Festkörperphysik",
    "Pflanzenökologie", "Meteorologie", "Biochemie", "Umweltwissenschaften"};
const std::vector<const char*> kUnitsGerman = {"Institut für ", "Fakultät für ",
                                               "Lehrstuhl für ", "Abteilung für "};
const std::vector<const char*> kFieldsFrench = {
    "Physique", "Chimie", "Mathématiques", "Informatique", "Biologie",
    "Géosciences", "Sciences des Matériaux", "Génie Électrique", "Astronomie",
    "Médecine", "Économie", "Écologie"};
const std::vector<const char*> kUnitsFrench = {"Laboratoire de ", "Département de ",
                                               "Institut de ", "Unité de "};
const std::vector<const char*> kFieldsSpanish = {
    "Física", "Química", "Matemáticas", "Informática", "Biología", "Geología",
    "Ingeniería Eléctrica", "Astronomía", "Medicina", "Economía", "Ecología"};
const std::vector<const char*> kUnitsSpanish = {"Departamento de ", "Instituto de ",
                                                "Facultad de "};
const std::vector<const char*> kFieldsPortuguese = {
    "Física", "Química", "Matemática", "Computação", "Biologia", "Geociências",
    "Engenharia Elétrica", "Astronomia", "Medicina"};
const std::vector<const char*> kUnitsPortuguese = {"Departamento de ", "Instituto de ",
                                                   "Faculdade de "};
const std::vector<const char*> kFieldsNordic = {"fysikk", "kjemi", "matematikk",
                                                "informatikk", "biologi", "geofag"};
const std::vector<const char*> kUnitsNordic = {"Institutt for ", "Institutionen för ",
                                               "Afdeling for "};

// These names appear only as "<name> Institute" in institution_name, whatever the country.
const std::vector<const char*> kFounders = {
    "Niels Bohr", "Max Born", "Fritz Haber", "Marie Curie", "Enrico Fermi",
    "Lise Meitner", "Ångström", "Karolinska", "Paul Scherrer", "Weizmann",
    "Jožef Stefan", "Rudjer Bošković", "Helmholtz", "Leibniz", "Fraunhofer"};

// Surnames and initials hold no commas, so the unquoted authors column is never split.
const std::vector<const char*> kSurnames = {
    "Müller", "Schröder", "Öztürk", "Nuñez", "Peña", "Øvergaard", "Åberg",
    "Sjöström", "Lindqvist", "Dvořák", "Novák", "Kowalski", "Wiśniewski",
    "Łukasiewicz", "Smith", "Lee", "Wang", "Zhang", "Li", "Chen", "Tanaka",
    "Suzuki", "Kim", "Park", "García", "Martínez", "Fernández", "Rossi",
    "Bianchi", "Dubois", "Lefèvre", "Girard", "Johansson", "Hansen", "Jensen",
    "Nielsen", "Korhonen", "Mäkinen", "Virtanen", "Ivanov", "Petrov", "Kumar",
    "Singh", "Sharma", "Silva", "Santos", "Gonçalves", "Brown", "Taylor",
    "Wilson", "O'Brien", "Murphy", "Novaković", "Horváth", "Nagy", "Jónsson",
    "Guðmundsson", "Yılmaz", "Çelik", "Şahin", "Bäckström", "Grünewald",
    "Hämäläinen", "Søndergaard", "Thórisson", "Van der Berg", "De Jong"};
const std::vector<const char*> kInitials = {
    "A.", "B.", "C.", "D.", "E.", "F.", "G.", "H.", "I.", "J.", "K.", "L.",
    "M.", "N.", "O.", "P.", "R.", "S.", "T.", "U.", "V.", "W.", "Y.", "Z.",
    "J.A.", "K.-H.", "M.L.", "H.-J.", "Ø.", "Å.", "É."};

const std::vector<const char*> kAdjectives = {
    "Nonlinear", "Quantum", "Stochastic", "Thermal", "Robust", "Adaptive",
    "Efficient", "Coupled", "Spatial", "Long-term", "Ultrafast", "Sparse",
    "Bayesian", "Distributed", "Anomalous", "Collective", "Topological"};
const std::vector<const char*> kNouns = {
    "dynamics", "transport", "models", "networks", "dispersion", "excitations",
    "spectra", "growth", "estimation", "turbulence", "synthesis", "catalysis",
    "imaging", "response", "alloys", "states", "sensors", "algorithms"};
const std::vector<const char*> kLinks = {"of", "in", "for", "under", "with", "near"};
const std::vector<const char*> kTopics = {
    "graphene", "perovskite films", "boreal forests", "Arctic sea ice",
    "urban traffic", "protein folding", "ion channels", "neutron stars",
    "Schrödinger operators", "Ångström-scale pores", "the Mössbauer effect",
    "Poincaré maps", "coastal aquifers", "tokamak plasmas", "Lyman-α emitters",
    "Bose-Einstein condensates", "the Ørsted satellite data", "São Francisco river basins",
    "Jyväskylä cohorts", "hadronic jets"};
// Four of the ten tails are empty, so about 40% of titles end with the topic.
const std::vector<const char*> kTails = {
    "", "", "", "", ": a numerical study", ": theory and experiment", ", revisited",
    ": first results", " (extended version)", ", part II"};
// Sources form the last, unquoted column, and none of them holds a comma.
const std::vector<const char*> kSources = {
    "Physical Review B", "Journal of Applied Physics", "Nature Communications",
    "Astronomy and Astrophysics", "Journal of Chemical Physics", "Scientific Reports",
    "PLoS ONE", "Nuclear Fusion", "Atmospheric Chemistry and Physics",
    "Geophysical Research Letters", "Zeitschrift für Physikalische Chemie",
    "Journal of Hydrology", "IEEE Transactions on Signal Processing",
    "Lecture Notes in Computer Science", "Angewandte Chemie - International Edition",
    "Monthly Notices of the Royal Astronomical Society", "Physics of Plasmas",
    "Acta Materialia", "Ecology Letters", "Bioinformatics", "Revista Mexicana de Física",
    "Annales de Géophysique", "Physica Scripta", "Tellus B"};

// Affiliations that a few exports hold in their own spelling; some of them are
// known to be mistyped in the source database.
const std::vector<const char*> kOddAffiliations = {
    "Max Planck Institute for Plasma Physics, Garching, Germany",
    "Physik-Department, Technische Universität München, Garching, Germany",
    "Max-Planck-Institut für Chemie, Mainz, Germany",
    "Institut für Physik, Johannes Gutenberg-Universität Mainz, Mainz, Germany",
    "Royal Netherlands Meteorological Institute (KNMI), De Bilt, Netherlands",
    "Max-Planck-Institut für Kohlenforschung, Mulheim an der Ruhr, Germany",
    "Department of Physics, University of Wurzburg, Wurzburg, Germany",
    "University of Vienna, Vienna, Australia",
    "European Southern Observatory, Garching bei München, Germany",
    "CERN, Geneva, Switzerland",
    "Stockholm University",
    "Department of Physics, University of Oslo, P.O. Box 1048 Blindern, Oslo, 0316, Norway"};

// Raises only the bytes 'a' to 'z'. Bytes of multi-byte UTF-8 letters lie outside that range
// whether char is signed or not, so "München" becomes "MüNCHEN" and the text stays valid UTF-8.
void append_upper_ascii(std::string& out, std::string_view text) {
  for (char c : text) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string unit_name(Random& random, Language language) {
  // Half of the units in every country carry English names.
  if (random.one_in(2)) {
    return std::string(random.pick(kUnitsEnglish)) + random.pick(kFields);
  }
  // An English-language country takes the break below and returns the English form as well, so its
  // units are always English.
  switch (language) {
    case Language::kGerman:
      return std::string(random.pick(kUnitsGerman)) + random.pick(kFieldsGerman);
    case Language::kFrench:
      return std::string(random.pick(kUnitsFrench)) + random.pick(kFieldsFrench);
    case Language::kSpanish:
      return std::string(random.pick(kUnitsSpanish)) + random.pick(kFieldsSpanish);
    case Language::kPortuguese:
      return std::string(random.pick(kUnitsPortuguese)) + random.pick(kFieldsPortuguese);
    case Language::kNordic:
      return std::string(random.pick(kUnitsNordic)) + random.pick(kFieldsNordic);
    case Language::kEnglish:
      break;
  }
  return std::string(random.pick(kUnitsEnglish)) + random.pick(kFields);
}

std::string institution_name(Random& random, Language language, const std::string& city) {
  // Values 0 to 2 each take one sixth of the calls, giving names built from the city or a founder;
  // only the founder case draws one more number. Values 3 to 5, half of all calls, fall through to
  // the language-specific forms.
  switch (random.below(6)) {
    case 0:
      return city + " University";
    case 1:
      return city + " Institute of Technology";
    case 2:
      return std::string(random.pick(kFounders)) + " Institute";
    default:
      break;
  }
  switch (language) {
    case Language::kGerman:
      // The literal chosen by the ternary is joined to city through std::string's operator+, which
      // works because city is a std::string.
      return (random.one_in(2) ? "Universität " : "Technische Universität ") + city;
    case Language::kFrench:
      return (random.one_in(2) ? "Université de " : "CNRS, Université de ") + city;
    case Language::kSpanish:
      return "Universidad de " + city;
    case Language::kPortuguese:
      return "Universidade de " + city;
    case Language::kNordic:
      return city + (random.one_in(2) ? " universitet" : " Universitet");
    case Language::kEnglish:
      break;
  }
  // Reached by English-language countries, and also by any language after the first switch falls
  // through.
  return "University of " + city;
}

// One affiliation: units, institution, city, [state,] country. Now and then
// the city or the country is in capitals, as some records of the database are.
void append_affiliation(std::string& out, Random& random, const Country& country) {
  // One affiliation in 300 is replaced whole by a fixed string that already contains its own city
  // and country. The function returns without drawing anything more.
  if (random.one_in(300)) {
    out += random.pick(kOddAffiliations);
    return;
  }
  const CountryData& data = *country.data;
  // skewed over the full place list favours the known cities. With just two places, index 0 comes
  // up 7 times in 8, because index 1 needs the top value at all three nested draws.
  const Place& place =
      country.places[random.skewed(static_cast<std::uint32_t>(country.places.size()))];
  // shape picks the layout. A 0 gives two units, 1 to 6 give one unit, and 7 and 8 give none. A 9
  // gives no unit, and the institution appears only half the time.
  std::uint32_t shape = random.below(10);
  if (shape < 7) out += unit_name(random, data.language) + ", ";
  // The second unit is drawn independently after the first, so it may repeat it.
  if (shape == 0) out += unit_name(random, data.language) + ", ";
  // The coin is drawn only when shape is 9, because || stops at the first true operand. For shape
  // 4 the result reads "unit, institution, city, [region,] country".
  if (shape != 9 || random.one_in(2)) out += institution_name(random, data.language, place.city) + ", ";
  // About one city in 150 is printed in capitals.
  if (random.one_in(150)) {
    append_upper_ascii(out, place.city);
  } else {
    out += place.city;
  }
  // Only places from a "City|ST" entry, or made-up places in a country with regions, carry a
  // region. That means the United States and Canada in this table.
  if (!place.region.empty()) out += ", " + place.region;
  out += ", ";
  // About one country name in 300 is printed in capitals.
  if (random.one_in(300)) {
    append_upper_ascii(out, data.name);
  } else {
    out += data.name;
  }
}

// r must lie below the sum of all weights, which main passes as total_weight. With the total of
// 1169, r = 300 passes the United States (weight 260) leaving 40. That is below China's 150, so
// index 1 is returned.
std::uint32_t weighted_country(Random& random, std::uint32_t total_weight) {
  std::uint32_t r = random.below(total_weight);
  const std::vector<CountryData>& data = countries();
  for (std::uint32_t i = 0; i < data.size(); ++i) {
    if (r < data[i].weight) return i;
    r -= data[i].weight;
  }
  return 0;
}

// Affiliations per document: 1 to 9, about five on average.
std::uint32_t affiliation_count(Random& random) {
  // The percentages for 1 to 9 affiliations add up to 100, so every r in [0, 100) returns inside
  // the loop. For example, r = 30 passes 5, 8 and 12, leaving 5, which is below 18, so the
  // document gets 4 affiliations.
  static const std::uint32_t kPercent[] = {5, 8, 12, 18, 20, 15, 10, 7, 5};
  std::uint32_t r = random.below(100);
  for (std::uint32_t i = 0; i < 9; ++i) {
    if (r < kPercent[i]) return i + 1;
    r -= kPercent[i];
  }
  return 5;
}

void append_document(std::string& out, Random& random, const std::vector<Country>& countries,
                     std::uint32_t total_weight) {
  // Gives 1 to 8 authors, each written "Surname I." and joined by "; ".
  std::uint32_t authors = 1 + random.below(8);
  for (std::uint32_t i = 0; i < authors; ++i) {
    if (i > 0) out += "; ";
    out += random.pick(kSurnames);
    out += ' ';
    out += random.pick(kInitials);
  }
  // The comma ends the authors column and the quote opens the affiliations column. No list entry
  // holds a double quote, so nothing inside the quotes needs escaping.
  out += ",\"";
  std::uint32_t count = affiliation_count(random);
  // The first affiliation's country is drawn once, before the loop.
  std::uint32_t country = weighted_country(random, total_weight);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i > 0) {
      out += "; ";
      // Co-authors tend to work in the same country.
      if (!random.one_in(3)) country = weighted_country(random, total_weight);
    }
    // Indexing countries by the weighted_country result works only because build_countries keeps
    // the table order.
    append_affiliation(out, random, countries[country]);
  }
  // Closes the affiliations column and opens the quoted title.
  out += "\",\"";
  out += random.pick(kAdjectives);
  out += ' ';
  out += random.pick(kNouns);
  out += ' ';
  out += random.pick(kLinks);
  out += ' ';
  out += random.pick(kTopics);
  // Appended with no space, because each non-empty tail begins with its own punctuation or space.
  out += random.pick(kTails);
  out += "\",";
  // Years run from 1990 to 2024, since below(35) yields 0 to 34.
  out += std::to_string(1990 + random.below(35));
  out += ',';
  out += random.pick(kSources);
  // Every line, the header included, ends in CR LF.
  out += "\r\n";
}

// Reports the failed step, the path and the text for the current errno, then exits with status 2,
// the same status as a usage error.
[[noreturn]] void fail(const char* what, const char* file) {
  std::fprintf(stderr, "make_export: %s %s: %s\n", what, file, std::strerror(errno));
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_export DOCS OUTPUT\n");
    return 2;
  }
  char* end = nullptr;
  unsigned long long docs = std::strtoull(argv[1], &end, 10);
  // Rejects an empty argument, anything after the digits ("12x" stops at 'x') and values above
  // 99999999. A number too large for strtoull comes back as its largest value and fails the bound
  // too.
  if (*argv[1] == '\0' || *end != '\0' || docs > 99999999ull) {
    std::fprintf(stderr, "make_export: DOCS must be a number from 0 to 99999999\n");
    return 2;
  }
  const char* path = argv[2];
  // Binary mode writes the CR LF bytes unchanged, even on platforms that translate newlines in
  // text mode.
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) fail("cannot create", path);

  // The fixed seed makes the output depend on DOCS alone. build_countries consumes its draws
  // before any document, so every run builds the same places, and the first N documents of a
  // larger run match a run of N.
  Random random(20240611);
  std::vector<Country> all = build_countries(random);
  std::uint32_t total_weight = 0;
  // Gives 1169 for the table as shown; weighted_country needs exactly this sum as its bound.
  for (const CountryData& data : countries()) total_weight += data.weight;

  // Three fixed bytes precede the header, whose column order matches the fields append_document
  // writes.
  std::string out =
      "\xEF\xBB\xBF" "Authors,Affiliations,Title,Year,Source title\r\n";
  for (unsigned long long i = 0; i < docs; ++i) {
    append_document(out, random, all, total_weight);
    // Flushes once the buffer reaches 1 MiB (1,048,576 bytes), so memory stays near that size
    // whatever DOCS is. The last document appended may push the buffer a little past the mark.
    if (out.size() >= (1u << 20)) {
      if (std::fwrite(out.data(), 1, out.size(), file) != out.size()) fail("cannot write", path);
      out.clear();
    }
  }
  // Writes whatever remains; with DOCS 0 that is only the header.
  if (std::fwrite(out.data(), 1, out.size(), file) != out.size()) fail("cannot write", path);
  // fclose can report a failed final flush, so its result is checked as well.
  if (std::fclose(file) != 0) fail("cannot close", path);
  return 0;
}
