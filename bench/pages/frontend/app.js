// The ledger's start-up: installs every feature module of the bundle, checks the opening
// entries against every posting rule, folds each store's saved actions, looks up the tax
// rates of every entry and draws the dashboard into #root. The feature modules are the
// bundle's other modules (require.ids).
const features = { format: [], rules: [], reducer: [], view: [], table: [] };
for (const id of require.ids) {
    const feature = require(id);
    features[feature.kind].push(feature);
}

function h(tag, props, children) {
    const element = document.createElement(tag);
    for (const [key, value] of Object.entries(props || {})) {
        if (key === 'className') {
            element.className = value;
        } else if (key.startsWith('on')) {
            element.addEventListener(key.slice(2).toLowerCase(), value);
        } else {
            element.setAttribute(key, value);
        }
    }
    for (const child of [].concat(children == null ? [] : children)) {
        element.append(child instanceof Node ? child : document.createTextNode(String(child)));
    }
    return element;
}

// The journal as the server would send it with the page's first data: the same entries
// on every launch.
function openingEntries(count) {
    let seed = 20240917;
    const next = () => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return seed / 2147483648;
    };
    const pick = (list) => list[Math.floor(next() * list.length)];
    const accounts = ['1200', '1400', '1571', '1800', '3400', '4400', '4930', '6300', '6815'];
    const parties = ['Aldmoor Bakery', 'Corvel Freight', 'Dunmere Office Supply', 'Estwick Power',
                     'Farrow & Lane', 'Gillan Telecom', 'Harlow Insurance', 'Iveston Rent'];
    const currencies = ['EUR', 'EUR', 'EUR', 'USD', 'GBP', 'SEK'];
    const vats = ['S1', 'S2', 'R1', 'Z0', 'E0'];
    const entries = [];
    for (let index = 0; index < count; index += 1) {
        const month = 1 + Math.floor(next() * 12);
        const day = 1 + Math.floor(next() * 28);
        entries.push({
            id: 'J' + String(10000 + index),
            date: '2024-' + String(month).padStart(2, '0') + '-' + String(day).padStart(2, '0'),
            account: pick(accounts),
            counterparty: pick(parties),
            amount: Math.round((next() - 0.35) * 500000) / 100,
            currency: pick(currencies),
            vat: pick(vats),
            memo: 'Invoice ' + Math.floor(next() * 90000 + 10000) + ' ' + pick(parties).split(' ')[0],
        });
    }
    return entries;
}

const entries = openingEntries(80);
const findings = new Map();
for (const module of features.rules) {
    for (const rule of module.rules) {
        for (const entry of entries) {
            if (!rule.test(entry)) {
                const list = findings.get(entry.id) || [];
                list.push(rule.code + ': ' + rule.message);
                findings.set(entry.id, list);
            }
        }
    }
}

const stores = {};
for (const store of features.reducer) {
    const log = [];
    for (let index = 0; index < 40; index += 1) {
        log.push({ type: store.actions[index % store.actions.length], value: index * 7 });
    }
    stores[store.name] = log.reduce(store.reduce, store.initial);
}

let taxed = 0;
for (const entry of entries) {
    for (const table of features.table) {
        const row = table.lookup(entry.vat, entry.date);
        if (row) {
            taxed += entry.amount * row.rate;
        }
    }
}

const formatter = features.format[0];
const format = (amount, currency) => formatter.format(amount, currency);
const model = { entries, format, stores };
const debits = entries.filter((entry) => entry.amount < 0);
const credits = entries.filter((entry) => entry.amount >= 0);
const sum = (list) => list.reduce((total, entry) => total + entry.amount, 0);
const icon = document.querySelector('link[rel="icon"]').getAttribute('href');

const tile = (label, value) => h('div', { className: 'tile' }, [label, h('strong', null, value)]);
const amountCell = (entry) => h('td', { className: 'amount ' + (entry.amount < 0 ? 'debit' : 'credit') },
                                format(entry.amount, entry.currency));

document.getElementById('root').replaceWith(h('div', { className: 'shell', id: 'root' }, [
    h('header', { className: 'topbar' }, [
        h('img', { src: icon, alt: '' }),
        h('h1', null, 'Halvardine'),
        h('span', { className: 'period' }, 'Fiscal year 2024 \u00b7 ' + formatter.formatDate('2024-12-31')),
    ]),
    h('nav', { className: 'sidebar' }, features.view.map((view, index) =>
        h('a', { href: '#' + view.name, className: index === 0 ? 'active' : '' }, view.title))),
    h('main', { className: 'content' }, [
        h('div', { className: 'summary' }, [
            tile('Entries', String(entries.length)),
            tile('Debits', format(sum(debits), 'EUR')),
            tile('Credits', format(sum(credits), 'EUR')),
            tile('Tax due', format(taxed, 'EUR')),
        ]),
        h('div', { className: 'cards' }, features.view.slice(0, 12).map((view) => view.render(h, model))),
        h('table', { className: 'journal' }, [
            h('thead', null, h('tr', null, ['Entry', 'Date', 'Account', 'Counterparty', 'Amount', 'Checks']
                .map((title) => h('th', null, title)))),
            h('tbody', null, entries.slice(0, 60).map((entry) => h('tr', null, [
                h('td', null, entry.id),
                h('td', null, formatter.formatDate(entry.date)),
                h('td', null, entry.account),
                h('td', null, entry.counterparty),
                amountCell(entry),
                h('td', { className: 'finding' }, String((findings.get(entry.id) || []).length)),
            ]))),
        ]),
    ]),
]));
