// Drives client libraries from the npm registry against running virtual printers and
// keeps what each one sent as a fixture: NAME.bin (the bytes, as they reached the
// printer) and an entry in conformance.json saying what the printed picture must
// show. Run by record-conformance.sh, which installs the libraries and starts the
// printers; the tests replay the fixtures without a network.
'use strict';
const net = require('net');
const fs = require('fs');
const path = require('path');

const [escPort, zplPort, outDir] = process.argv.slice(2);

// A small picture with a pattern no printer would guess: 8 x 8 checks with a white
// diagonal band, 64 x 48 dots. dark(x, y) is true where it prints.
const picture = {
    width: 64,
    height: 48,
    dark(x, y) {
        const band = Math.abs(x - y) < 3;
        return !band && ((x >> 3) + (y >> 3)) % 2 === 0;
    },
};
function pictureRgba() {
    const rgba = Buffer.alloc(picture.width * picture.height * 4);
    for (let y = 0; y < picture.height; ++y)
        for (let x = 0; x < picture.width; ++x) {
            const i = (y * picture.width + x) * 4;
            const v = picture.dark(x, y) ? 0 : 255;
            rgba[i] = rgba[i + 1] = rgba[i + 2] = v;
            rgba[i + 3] = 255;
        }
    return rgba;
}
// The picture as plain PBM (1 prints), for the tests to compare against.
function picturePbm() {
    let text = `P1\n${picture.width} ${picture.height}\n`;
    for (let y = 0; y < picture.height; ++y) {
        const row = [];
        for (let x = 0; x < picture.width; ++x) row.push(picture.dark(x, y) ? '1' : '0');
        text += row.join(' ') + '\n';
    }
    return text;
}

// A recording relay on a free loopback port: what the client sends goes on to the
// printer and is kept; answers go back. Resolves with the bytes once the client has
// closed and the printer's side is done.
function relay(printerPort) {
    return new Promise((ready) => {
        const chunks = [];
        let done;
        const finished = new Promise((resolve) => (done = resolve));
        const server = net.createServer((client) => {
            const printer = net.connect(Number(printerPort), '127.0.0.1');
            client.on('data', (data) => {
                chunks.push(Buffer.from(data));
                printer.write(data);
            });
            printer.on('data', (data) => client.write(data));
            client.on('end', () => printer.end());
            client.on('close', () => printer.end());
            printer.on('close', () => {
                client.destroy();
                server.close();
                done(Buffer.concat(chunks));
            });
            client.on('error', () => printer.end());
            printer.on('error', (e) => {
                console.error('printer:', e.message);
                client.destroy();
            });
        });
        server.listen(0, '127.0.0.1', () => ready({ port: server.address().port, finished }));
    });
}

// Sends the bytes of an encoder-only library over its own socket.
function send(port, bytes) {
    return new Promise((resolve, reject) => {
        const socket = net.connect(port, '127.0.0.1', () => socket.end(Buffer.from(bytes)));
        socket.on('close', resolve);
        socket.on('error', reject);
    });
}

const cases = [
    {
        name: 'node-thermal-printer',
        family: 'Dove',
        language: 'ESC',
        expect: { codes: ['Code128:NTP-0042', 'QRCode:https://example.com/ntp'], texts: ['Thermal printer library'], picture: true },
        async run(port) {
            const { ThermalPrinter, PrinterTypes } = require('node-thermal-printer');
            const { PNG } = require('pngjs');
            const png = new PNG({ width: picture.width, height: picture.height });
            pictureRgba().copy(png.data);
            const printer = new ThermalPrinter({ type: PrinterTypes.EPSON, interface: `tcp://127.0.0.1:${port}` });
            printer.alignCenter();
            printer.bold(true);
            printer.println('Thermal printer library');
            printer.bold(false);
            printer.code128('NTP-0042', { width: 'SMALL', height: 80, text: 2 });
            printer.printQR('https://example.com/ntp', { cellSize: 5, correction: 'M' });
            await printer.printImageBuffer(PNG.sync.write(png));
            printer.cut();
            await printer.execute();
        },
    },
    {
        name: 'receipt-printer-encoder',
        family: 'Dove',
        language: 'ESC',
        expect: { codes: ['EAN-13:4006381333931', 'QRCode:https://example.com/rpe'], texts: ['Receipt encoder', 'Total 12.50'] },
        async run(port) {
            const ReceiptPrinterEncoder = require('@point-of-sale/receipt-printer-encoder');
            const encoder = new ReceiptPrinterEncoder({ language: 'esc-pos', columns: 32 });
            const bytes = encoder
                .initialize()
                .line('Receipt encoder')
                .bold(true)
                .line('Total 12.50')
                .bold(false)
                .barcode('400638133393', 'ean13', 60)
                .qrcode('https://example.com/rpe', { model: 2, size: 5, errorlevel: 'm' })
                .cut()
                .encode();
            await send(port, bytes);
        },
    },
    {
        name: 'escpos',
        family: 'Dove',
        language: 'ESC',
        expect: { codes: ['Code39:ESCPOS39', 'QRCode:https://example.com/escpos'], texts: ['escpos over the network'] },
        async run(port) {
            const escpos = require('escpos');
            escpos.Network = require('escpos-network');
            const device = new escpos.Network('127.0.0.1', port);
            const printer = new escpos.Printer(device);
            await new Promise((resolve, reject) =>
                device.open((error) => {
                    if (error) return reject(error);
                    printer
                        .align('ct')
                        .text('escpos over the network')
                        .barcode('ESCPOS39', 'CODE39', { height: 64, width: 2, position: 'BLW' })
                        .qrcode('https://example.com/escpos', 3, 'M', 5)
                        .cut()
                        .close(resolve);
                })
            );
        },
    },
    {
        name: 'jszpl',
        family: 'Kite',
        language: 'ZPL',
        expect: { codes: ['Code128:JSZPL-128'], texts: ['Shipping label'] },
        async run(port) {
            const z = require('jszpl');
            const label = new z.Label();
            label.printDensity = new z.PrintDensity(z.PrintDensityName['8dpmm']);
            label.width = 100;
            label.height = 60;
            label.padding = new z.Spacing(10);
            const text = new z.Text();
            text.fontFamily = new z.FontFamily(z.FontFamilyName.D);
            text.text = 'Shipping label';
            label.content.push(text);
            const box = new z.Box();
            box.top = 60;
            box.width = 600;
            box.height = 4;
            box.fill = true;
            label.content.push(box);
            const barcode = new z.Barcode();
            barcode.type = new z.BarcodeType(z.BarcodeTypeName.Code128);
            barcode.data = 'JSZPL-128';
            barcode.top = 100;
            barcode.left = 20;
            barcode.width = 400;
            barcode.height = 100;
            label.content.push(barcode);
            await send(port, label.generateZPL());
        },
    },
    {
        name: 'zpl-image',
        family: 'Kite',
        language: 'ZPL',
        expect: { codes: [], texts: ['zpl-image'], picture: true },
        async run(port) {
            const { rgbaToZ64 } = require('zpl-image');
            const res = rgbaToZ64(pictureRgba(), picture.width, { black: 50 });
            const zpl =
                '^XA^FO40,40^A0N,30,30^FDzpl-image^FS' +
                `^FO40,100^GFA,${res.length},${res.length},${res.rowlen},${res.z64}^FS^XZ`;
            await send(port, zpl);
        },
    },
];

(async () => {
    const manifest = [];
    for (const c of cases) {
        const port = c.language === 'ZPL' ? zplPort : escPort;
        const { port: relayPort, finished } = await relay(port);
        await c.run(relayPort);
        const bytes = await finished;
        if (bytes.length === 0) throw new Error(`${c.name} sent nothing`);
        fs.writeFileSync(path.join(outDir, `${c.name}.bin`), bytes);
        manifest.push({ name: c.name, family: c.family, language: c.language, ...c.expect });
        console.log(`${c.name}: ${bytes.length} bytes`);
    }
    fs.writeFileSync(path.join(outDir, 'picture.pbm'), picturePbm());
    fs.writeFileSync(path.join(outDir, 'conformance.json'), JSON.stringify(manifest, null, 2) + '\n');
})().catch((e) => {
    console.error(e);
    process.exit(1);
});
